/*
 * Carries out page operations on the WebBrowser control's document through MSHTML COM interfaces.
 * Each operation fetches the control from `host` afresh, then the document, then the element it
 * works on, and frees every interface reference through `ComRef` when it leaves scope. Elements
 * are made in two steps: CreateEndpointElement builds a detached DIV wrapped in a `DomElement`,
 * and InsertEndpointElement later places that DIV after an anchor element or in the body. Lookups
 * by id go through FindElementById, so a missing id fails the same way for every caller.
 */
#include "discovery/client/win32/DomPageOperations.h"

#include "discovery/client/win32/BrowserHost.h"
#include "discovery/client/win32/WideText.h"

#include <mshtml.h>

namespace orvdsc {

namespace {

// One interface reference, released when it goes.
template <typename Interface> class ComRef {
  public:
    // An empty holder, ready to be filled by put() or putVoid().
    ComRef() = default;
    explicit ComRef(Interface* held) : pointer(held) {}
    // Copying is deleted because two holders would each Release the same single reference.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    // For COM out-parameters. The holder must be empty first, because the pointer it already holds
    // is overwritten without Release.
    Interface** put() { return &pointer; }
    void** putVoid() { return reinterpret_cast<void**>(&pointer); }
    // Gives up ownership without calling Release, so the reference passes to the caller, as
    // CreateEndpointElement does for `DomElement`.
    Interface* release() {
        Interface* held = pointer;
        pointer = nullptr;
        return held;
    }

  private:
    Interface* pointer = nullptr;
};

// A new DIV of the page that is not in it yet.
class DomElement final : public EndpointElement {
  public:
    // Takes over the caller's reference to `created`, which is released when this object is
    // destroyed.
    explicit DomElement(IHTMLElement* created) : element(created) {}
    HResult SetClassName(const std::string& className) override {
        UniqueBstr text;
        const HRESULT converted = Utf8ToBstr(className.c_str(), text);
        if (FAILED(converted)) {
            return converted;
        }
        return element->put_className(text.get());
    }
    IHTMLElement* Element() const { return element.get(); }

  private:
    ComRef<IHTMLElement> element;
};

// Asks the control for its document and hands back the interface `iid` on it. An absent control
// gives E_NOINTERFACE, and a missing document gives E_FAIL. The IDispatch reference is dropped on
// return, so `out` holds only the reference that QueryInterface adds.
HRESULT Document(BrowserHost& host, REFIID iid, void** out) {
    ComRef<IWebBrowser2> browser(host.WebBrowser());
    if (browser.get() == nullptr) {
        return E_NOINTERFACE;
    }
    ComRef<IDispatch> document;
    HRESULT result = browser->get_Document(document.put());
    if (FAILED(result)) {
        return result;
    }
    if (document.get() == nullptr) {
        return E_FAIL;
    }
    return document->QueryInterface(iid, out);
}

HRESULT FindElementById(BrowserHost& host, const std::string& id, ComRef<IHTMLElement>& out) {
    ComRef<IHTMLDocument3> document;
    HRESULT result = Document(host, IID_IHTMLDocument3, document.putVoid());
    if (FAILED(result)) {
        return result;
    }
    UniqueBstr text;
    result = Utf8ToBstr(id.c_str(), text);
    if (FAILED(result)) {
        return result;
    }
    // Success is judged by whether an element came back, so an unknown id gives E_FAIL.
    document->getElementById(text.get(), out.put());
    return out.get() == nullptr ? E_FAIL : S_OK;
}

HRESULT InsertAfter(BrowserHost& host, const std::string& anchor, IHTMLElement* element) {
    ComRef<IHTMLElement> found;
    HRESULT result = FindElementById(host, anchor, found);
    if (FAILED(result)) {
        return result;
    }
    ComRef<IHTMLElement2> anchorElement;
    result = found->QueryInterface(IID_IHTMLElement2, anchorElement.putVoid());
    if (FAILED(result)) {
        return result;
    }
    // "afterEnd" places the new element directly after the anchor's closing tag, so it becomes the
    // anchor's next sibling.
    BSTR where = SysAllocString(L"afterEnd");
    if (where == nullptr) {
        return E_OUTOFMEMORY;
    }
    ComRef<IHTMLElement> inserted;
    result = anchorElement->insertAdjacentElement(where, element, inserted.put());
    SysFreeString(where);
    return result;
}

HRESULT InsertIntoBody(IHTMLDOMNode* body, IHTMLElement* element, bool atStart) {
    ComRef<IHTMLDOMNode> node;
    HRESULT result = element->QueryInterface(IID_IHTMLDOMNode, node.putVoid());
    if (FAILED(result)) {
        return result;
    }
    ComRef<IHTMLDOMNode> inserted;
    ComRef<IHTMLDOMNode> first;
    // When the body has no first child, or it cannot be read, this falls back to appending. For an
    // empty body, that is also the start.
    if (atStart && SUCCEEDED(body->get_firstChild(first.put())) && first.get() != nullptr) {
        VARIANT before;
        VariantInit(&before);
        V_VT(&before) = VT_DISPATCH;
        result =
            first->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(&before)));
        if (FAILED(result)) {
            return result;
        }
        // VariantClear then releases the IDispatch reference that QueryInterface stored in
        // `before`.
        result = body->insertBefore(node.get(), before, inserted.put());
        VariantClear(&before);
        return result;
    }
    return body->appendChild(node.get(), inserted.put());
}

} // namespace

DomPageOperations::DomPageOperations(BrowserHost& browserHost) : host(browserHost) {}

HResult DomPageOperations::NavigateTo(const std::string& url) {
    VARIANT target;
    VariantInit(&target);
    UniqueBstr text;
    HRESULT result = Utf8ToBstr(url.c_str(), text);
    if (FAILED(result)) {
        // Every conversion failure is reported as E_OUTOFMEMORY.
        return E_OUTOFMEMORY;
    }
    ComRef<IWebBrowser2> browser(host.WebBrowser());
    if (browser.get() == nullptr) {
        return E_NOINTERFACE;
    }
    // The VARIANT only borrows the BSTR that `text` owns, so it is not cleared; `text` frees the
    // string when it goes out of scope.
    V_VT(&target) = VT_BSTR;
    V_BSTR(&target) = text.get();
    return browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
}

HResult DomPageOperations::QueryPageLoading(bool& loading) {
    ComRef<IWebBrowser2> browser(host.WebBrowser());
    if (browser.get() == nullptr) {
        return E_NOINTERFACE;
    }
    READYSTATE state = READYSTATE_UNINITIALIZED;
    const HRESULT result = browser->get_ReadyState(&state);
    if (FAILED(result)) {
        return result;
    }
    // Reports loading until the ready state reaches LOADED. For example, LOADING (1) gives true,
    // and INTERACTIVE (3) or COMPLETE (4) gives false.
    loading = !(state >= READYSTATE_LOADED && state <= READYSTATE_COMPLETE);
    return S_OK;
}

HResult DomPageOperations::CreateEndpointElement(const std::string& id, const std::string& html,
                                                 std::unique_ptr<EndpointElement>& element) {
    ComRef<IHTMLDocument2> document;
    HRESULT result = Document(host, IID_IHTMLDocument2, document.putVoid());
    if (FAILED(result)) {
        return result;
    }
    UniqueBstr tag;
    UniqueBstr idText;
    UniqueBstr htmlText;
    // All three strings are converted before any DOM call, so a failed conversion leaves no
    // half-built element behind.
    if (FAILED(AllocBstr(L"DIV", tag)) || FAILED(Utf8ToBstr(id.c_str(), idText)) ||
        FAILED(Utf8ToBstr(html.c_str(), htmlText))) {
        return E_OUTOFMEMORY;
    }
    ComRef<IHTMLElement> created;
    result = document->createElement(tag.get(), created.put());
    if (FAILED(result)) {
        return result;
    }
    if (created.get() == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The id is set before the HTML, so the element can be found by id once it is inserted.
    // `element` is left untouched on any failure.
    result = created->put_id(idText.get());
    if (SUCCEEDED(result)) {
        result = created->put_innerHTML(htmlText.get());
    }
    if (FAILED(result)) {
        return result;
    }
    element = std::make_unique<DomElement>(created.release());
    return S_OK;
}

HResult DomPageOperations::InsertEndpointElement(EndpointElement& element,
                                                 const std::optional<std::string>& anchor) {
    // Expects an element made by CreateEndpointElement, because the downcast is not checked.
    IHTMLElement* newElement = static_cast<DomElement&>(element).Element();
    const InsertPlace place = ClassifyInsertAnchor(anchor);
    if (place == InsertPlace::AfterElement) {
        return InsertAfter(host, *anchor, newElement);
    }
    ComRef<IHTMLDocument2> document;
    HRESULT result = Document(host, IID_IHTMLDocument2, document.putVoid());
    if (FAILED(result)) {
        return result;
    }
    ComRef<IHTMLElement> body;
    result = document->get_body(body.put());
    if (FAILED(result)) {
        return result;
    }
    if (body.get() == nullptr) {
        return E_FAIL;
    }
    ComRef<IHTMLDOMNode> bodyNode;
    result = body->QueryInterface(IID_IHTMLDOMNode, bodyNode.putVoid());
    if (FAILED(result)) {
        return result;
    }
    // Any place other than AfterElement or BodyStart appends the element at the end of the body.
    return InsertIntoBody(bodyNode.get(), newElement, place == InsertPlace::BodyStart);
}

HResult DomPageOperations::RemoveElementById(const std::string& id) {
    ComRef<IHTMLElement> found;
    HRESULT result = FindElementById(host, id, found);
    if (FAILED(result)) {
        return result;
    }
    ComRef<IHTMLDOMNode> node;
    result = found->QueryInterface(IID_IHTMLDOMNode, node.putVoid());
    if (FAILED(result)) {
        return result;
    }
    ComRef<IHTMLDOMNode> removed;
    // VARIANT_TRUE removes the element together with everything inside it.
    return node->removeNode(VARIANT_TRUE, removed.put());
}

HResult DomPageOperations::SetElementHtml(const std::string& id, const std::string& html) {
    ComRef<IHTMLElement> found;
    HRESULT result = FindElementById(host, id, found);
    if (FAILED(result)) {
        return result;
    }
    UniqueBstr text;
    result = Utf8ToBstr(html.c_str(), text);
    if (FAILED(result)) {
        return result;
    }
    // Replaces the element's whole content with the parsed `html`.
    return found->put_innerHTML(text.get());
}

} // namespace orvdsc
