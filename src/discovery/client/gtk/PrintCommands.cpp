/*
 * Prints the view in two ways. Print hands a fresh print operation to the toolkit's dialog.
 * PrintPreview sends one to the file printer with a heap PreviewJob, whose signal handlers pass
 * the outcome to OnPreviewWritten, which opens the written PDF through the UrlOpener. The
 * temporary folder and the preview counter are shared by PrintPreview and the destructor.
 */
#include "discovery/client/gtk/PrintCommands.h"

#include "discovery/client/WindowServices.h"

#include <webkit2/webkit2.h>

#include <glib/gstdio.h>

namespace orvdsc {

namespace {

// Lives on the heap from PrintPreview until the finished signal; failed is set by the failed
// signal and read only when the job finishes.
struct PreviewJob {
    PrintCommands* owner;
    std::string path;
    bool failed = false;
};

void OnPrintFailed(WebKitPrintOperation*, GError*, gpointer data) {
    static_cast<PreviewJob*>(data)->failed = true;
}

void OnPrintFinished(WebKitPrintOperation* operation, gpointer data) {
    auto* job = static_cast<PreviewJob*>(data);
    job->owner->OnPreviewWritten(job->path, job->failed);
    // This releases the reference that webkit_print_operation_new returned in PrintPreview, which
    // keeps the operation alive until it has finished.
    delete job;
    g_object_unref(operation);
}

} // namespace

PrintCommands::PrintCommands(WebKitWebView* webView, UrlOpener& urlOpener)
    : view(webView), opener(urlOpener) {
    g_object_ref(view);
}

PrintCommands::~PrintCommands() {
    if (!folder.empty()) {
        // Files are numbered from 1 because PrintPreview increments before use, so after three
        // previews this removes preview-1.pdf to preview-3.pdf and then the folder, which must be
        // empty to go.
        for (unsigned i = 1; i <= previews; ++i) {
            const std::string file = folder + "/preview-" + std::to_string(i) + ".pdf";
            g_remove(file.c_str());
        }
        g_rmdir(folder.c_str());
    }
    g_object_unref(view);
}

void PrintCommands::Print(GtkWindow* parent) {
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_run_dialog(operation, parent);
    g_object_unref(operation);
}

void PrintCommands::PrintPreview() {
    if (folder.empty()) {
        char* made = g_dir_make_tmp("orvdsc-preview-XXXXXX", nullptr);
        if (made == nullptr) {
            return;
        }
        folder = made;
        g_free(made);
    }
    auto* job = new PreviewJob{this, folder + "/preview-" + std::to_string(++previews) + ".pdf"};
    char* uri = g_filename_to_uri(job->path.c_str(), nullptr, nullptr);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_signal_connect(operation, "failed", G_CALLBACK(OnPrintFailed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(OnPrintFinished), job);
    webkit_print_operation_print(operation);
}

void PrintCommands::OnPreviewWritten(const std::string& path, bool failed) {
    if (failed || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        return;
    }
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri != nullptr) {
        opener.OpenUrl(uri);
        g_free(uri);
    }
}

} // namespace orvdsc
