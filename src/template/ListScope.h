#pragma once

#include "template/PrefixScope.h"
#include "text/AttrList.h"

namespace orvdsc {

// Makes a name/value list available to templates under a prefix ("attr" for an endpoint's
// attributes). It answers every "<prefix>-<rest>" name, with ST_BAD_ARG for a rest it does not
// know, so such names never reach outer scopes:
//   Substitute  val (name, default)   the subject's value, else the default; ST_NOT_FOUND
//               current               the current loop item's name; ST_BAD_ARG outside a loop
//   Loop        for-each              the body once per node, in list order
//   Test        exists (name)         the subject is in the list with a value
//               empty, blank (name)   the subject's value ("" when missing) is empty / blank
//               length (name len is)  strlen(value) against len by is = "<", "=" or ">"
//               number (name base value is)  the value as a number against value
//               match (name pattern not)     GlobMatch of pattern and value, "not" negates
// The subject is the argument "name", else the current loop item.
class ListScope : public PrefixScope {
  public:
    // Neither the list nor the prefix is copied; both must outlive the scope.
    ListScope(AttrList list, const char* prefix);

    [[nodiscard]] int Substitute(Tag& tag) override;
    [[nodiscard]] int Loop(Tag& tag) override;
    [[nodiscard]] int Test(Tag& tag) override;

    // The node for `name`, or NULL: the first node of that name in the list. Every operation
    // finds nodes only through this, so a derived scope can supply values of its own.
    virtual const AttrNode* Lookup(const char* name);

  protected:
    const char* current = nullptr; // the name of the running for-each item, else NULL
    AttrList list;

  private:
    const char* Subject(Tag& tag) const;
    const char* SubjectValue(Tag& tag);
    [[nodiscard]] int TestLength(Tag& tag, const char* value);
    [[nodiscard]] int TestNumber(Tag& tag, const char* value);
};

} // namespace orvdsc
