#pragma once

struct HWND__;

namespace orvdsc {

// The About box: dialog template 1 with the rich edit control 2.0 ("riched20.dll", loaded on
// first use and kept) showing the module's RTF ABOUT document. It closes only through OK (the
// button or Enter). Nothing is shown when the library cannot be loaded.
class AboutBox {
  public:
    void Show(HWND__* owner);

  private:
    bool richEditLoaded = false;
};

} // namespace orvdsc
