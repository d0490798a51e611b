#include "WindowFixture.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// The program's style over the served pages, read back from the live page as the engine
// computed it: long words wrap, a device's text is isolated for bidirectional text, failed
// icons are hidden, the page follows the desktop's dark theme, and at twice the pixel density
// (this test also runs with GDK_SCALE=2) images keep sharp pixels.
namespace orvdsc::test {
namespace {

constexpr int APPEAR_MS = 8000;

class UserStyle : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!HasFatalFailure()) {
            WaitForStartPage();
        }
    }
    // The value of `property` computed for the first element that `selector` matches.
    std::string Computed(const std::string& selector, const std::string& property) {
        return Evaluate(View(), "const e = document.querySelector('" + selector +
                                    "'); e ? getComputedStyle(e).getPropertyValue('" + property +
                                    "') : '<none>'")
            .value_or("<no answer>");
    }
};

TEST_F(UserStyle, LongWordsWrapAndDeviceTextIsIsolated) {
    // A description of one 400-letter word, and a Hebrew one that ends in a Latin word.
    LoopbackDevices devices(DeviceList{
        {"port=8080&descr=" + std::string(400, 'W'), "127.0.0.2"},
        {"port=8081&descr=%D7%A9%D7%9C%D7%95%D7%9D%20abc", "127.0.0.3"},
    });
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(2, APPEAR_MS);
    EXPECT_EQ(Evaluate(View(), R"JS(
        const root = document.documentElement;
        JSON.stringify([root.scrollWidth <= root.clientWidth, root.clientWidth > 0])
    )JS"),
              "[true,true]")
        << "a long word widens the page";
    EXPECT_EQ(Computed("body", "overflow-wrap"), "anywhere");
    EXPECT_EQ(Computed("div[id^=\"ep_\"] h2 a", "unicode-bidi"), "isolate");
    EXPECT_EQ(Computed("div[id^=\"ep_\"] table.epattrs td", "unicode-bidi"), "plaintext");
    // Laid out right to left, as its own first letter asks: the Latin word stands left of the
    // Hebrew one, where the page's left-to-right direction would put it to the right.
    EXPECT_EQ(Evaluate(View(), R"JS(
        const cell = Array.from(document.querySelectorAll('table.epattrs td'))
            .find(c => c.textContent.endsWith(' abc'));
        const text = cell.firstChild;
        const box = (from, to) => {
            const range = document.createRange();
            range.setStart(text, from);
            range.setEnd(text, to);
            return range.getBoundingClientRect();
        };
        const n = text.length;
        String(box(n - 1, n).right <= box(0, 1).left)
    )JS"),
              "true");
}

TEST_F(UserStyle, IconThatFailsToLoadIsHiddenWithoutTouchingTheElement) {
    // One icon that loads (the spinner), one the program does not have, one from a device
    // whose web server does not answer (nothing listens on that loopback port).
    LoopbackDevices devices(DeviceList{
        {"port=8080&icon_loc=resource&icon_file=spinner", "127.0.0.2"},
        {"port=8081&icon_loc=resource&icon_file=nosuchicon", "127.0.0.2"},
        {"port=9&icon_loc=server&icon_file=missing.png", "127.0.0.2"},
    });
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(3, APPEAR_MS);
    // Two attributes each: the template's src and the text alternative of the page operations;
    // the hiding adds none.
    const char* script = R"JS(
        JSON.stringify(Array.from(document.querySelectorAll('div[id^="ep_"] img'))
            .map(i => [i.getAttribute('src'), getComputedStyle(i).display, i.attributes.length])
            .sort())
    )JS";
    EXPECT_EQ(WaitForValue(View(), script,
                           R"([["http://127.0.0.2:9/missing.png","none",2],)"
                           R"(["orvdsc:res,nosuchicon","none",2],)"
                           R"(["orvdsc:res,spinner","inline",2]])",
                           5000),
              R"([["http://127.0.0.2:9/missing.png","none",2],)"
              R"(["orvdsc:res,nosuchicon","none",2],)"
              R"(["orvdsc:res,spinner","inline",2]])");
}

TEST_F(UserStyle, PageFollowsTheDesktopsDarkTheme) {
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-theme-name", &theme, nullptr);
    const std::string lightTheme = theme != nullptr ? theme : "Adwaita";
    g_free(theme);
    const char* look = R"JS(
        JSON.stringify([matchMedia('(prefers-color-scheme: dark)').matches,
                        getComputedStyle(document.documentElement).backgroundColor,
                        getComputedStyle(document.querySelector('#intro_txt img')).filter])
    )JS";
    const std::string light = R"x([false,"rgba(0, 0, 0, 0)","none"])x";
    const std::string dark = R"x([true,"rgb(31, 31, 31)","invert(0.88) hue-rotate(180deg)"])x";
    EXPECT_EQ(WaitForValue(View(), look, light, 3000), light);
    // Either of GTK's two ways to ask for dark: the application's preference, or a dark theme.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    EXPECT_EQ(WaitForValue(View(), look, dark, 3000), dark) << "prefer-dark-theme";
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_EQ(WaitForValue(View(), look, light, 3000), light);
    g_object_set(settings, "gtk-theme-name", "Adwaita-dark", nullptr);
    EXPECT_EQ(WaitForValue(View(), look, dark, 3000), dark) << "theme Adwaita-dark";
    g_object_set(settings, "gtk-theme-name", lightTheme.c_str(), nullptr);
    EXPECT_EQ(WaitForValue(View(), look, light, 3000), light);
}

TEST_F(UserStyle, ImagesKeepSharpPixelsFromTwiceThePixelDensity) {
    LoopbackDevices devices(
        DeviceList{{"port=8080&icon_loc=resource&icon_file=spinner", "127.0.0.2"}});
    const std::string ratio = Evaluate(View(), "String(devicePixelRatio)").value_or("");
    const std::string expected = ratio == "1" ? "auto" : "pixelated";
    EXPECT_EQ(ratio, ORVDSC_E2E_EXPECTED_RATIO);
    EXPECT_EQ(Computed("#intro_txt img", "image-rendering"), expected);
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(1, APPEAR_MS);
    EXPECT_EQ(Computed("div[id^=\"ep_\"] img", "image-rendering"), expected);
}

} // namespace
} // namespace orvdsc::test
