// Evaluates arbitrary bytes as a compiled template with the scopes an endpoint renders with: an
// "attr" list scope over typical attributes and a small endpoint-like scope innermost. Whatever
// the bytes, the evaluation must end with a status (never crash, hang or read past the data),
// and only the statuses that the engine and these scopes can give.
#include "template/ListScope.h"
#include "template/OutputBuffer.h"
#include "template/ResourceStream.h"
#include "template/Tag.h"
#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "text/Memory.h"
#include "text/Status.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace orvdsc;

// Ends an evaluation whose loops have asked the scopes too often: nested loops multiply.
constexpr int FUZZ_BUDGET_SPENT = 50;

struct Budget {
    int left = 20000;
    bool Spend() { return --left >= 0; }
};

class BudgetListScope : public ListScope {
  public:
    BudgetListScope(AttrList list, Budget& sharedBudget)
        : ListScope(list, "attr"), budget(sharedBudget) {}
    int Substitute(Tag& tag) override {
        return budget.Spend() ? ListScope::Substitute(tag) : FUZZ_BUDGET_SPENT;
    }
    int Loop(Tag& tag) override {
        return budget.Spend() ? ListScope::Loop(tag) : FUZZ_BUDGET_SPENT;
    }
    int Test(Tag& tag) override {
        return budget.Spend() ? ListScope::Test(tag) : FUZZ_BUDGET_SPENT;
    }

  private:
    Budget& budget;
};

// Answers "ep-url", "icon-url" and "have-icon" the way an endpoint does, and loops "ep-twice".
class EndpointLikeScope : public TagHandler {
  public:
    explicit EndpointLikeScope(Budget& sharedBudget) : budget(sharedBudget) {}
    int Substitute(Tag& tag) override {
        if (!budget.Spend()) {
            return FUZZ_BUDGET_SPENT;
        }
        if (std::strcmp(tag.name(), "ep-url") == 0) {
            return tag.WriteValue("http://192.0.2.7:8080/?a=1&b=<2>");
        }
        if (std::strcmp(tag.name(), "icon-url") == 0) {
            return tag.WriteValue("http://192.0.2.7:8080/icon.png");
        }
        return TAG_PASS;
    }
    int Loop(Tag& tag) override {
        if (!budget.Spend()) {
            return FUZZ_BUDGET_SPENT;
        }
        if (std::strcmp(tag.name(), "ep-twice") != 0) {
            return TAG_PASS;
        }
        int status = tag.RunBody();
        return status != ST_OK ? status : tag.RunBody();
    }
    int Test(Tag& tag) override {
        if (!budget.Spend()) {
            return FUZZ_BUDGET_SPENT;
        }
        return std::strcmp(tag.name(), "have-icon") == 0 ? BoolResult(true) : TAG_PASS;
    }

  private:
    Budget& budget;
};

bool Expected(int status) {
    switch (status) {
    case ST_OK:
    case ST_NOT_FOUND:
    case ST_BAD_ARG:
    case ST_MALFORMED:
    case TAG_UNKNOWN:
    case TAG_BAD_SCOPE:
    case FUZZ_BUDGET_SPENT:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char attributes[] = "descr=Lab+%22printer%22&class=printer&icon_file=p.png&n=0x1F&descr=dup";
    AttrListPtr list(ParseQueryString(attributes));
    // An exact copy, so that any read behind the template's end is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (size > 0) {
        std::memcpy(bytes.get(), data, size);
    }
    Budget budget;
    BudgetListScope attrScope(list.get(), budget);
    EndpointLikeScope endpointScope(budget);
    ResourceStream stream(bytes.get(), static_cast<uint32_t>(size));
    OutputBuffer output;
    TemplateRun run;
    int status;
    {
        PushedScope outer(run, attrScope);
        PushedScope inner(run, endpointScope);
        status = RunTemplate(run, stream, output);
    }
    if (!Expected(status) || run.top != nullptr || run.depth != 0) {
        std::abort();
    }
    CString text(output.Take());
    return 0;
}
