#pragma once

#include "E2eSupport.h"
#include "discovery/client/gtk/ShellApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvdsc::test {

extern FakeDefaultHandler* defaultHandler;

// The real window of the program over this test executable's content, started as the program
// starts it and shown on the test's X display; the test drives the main loop.
class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the start page is loaded and discovery started (the ready poll ended).
    void WaitForStartPage();

    // The endpoint elements now in the page (ids in body order), as a JSON array text.
    std::string EndpointIds();
    // Waits until the number of endpoint elements is `count`; the ids then.
    std::string WaitForEndpointCount(int count, int timeoutMs);

    WebKitWebView* View() const { return app->Window()->View(); }

    std::unique_ptr<ShellApplication> app;
};

} // namespace orvdsc::test
