/*
 * Runs the main window and its message loop, and shows the exceptions it catches.
 */
#include "Program.h"

#include "uMain.h"

int RunKovira() {
    int exitCode = 0;
    try {
        Application->Initialize();
        Application->Title = "Kovira";
        TMainForm mainForm;
        Application->CreateForm(mainForm);
        Application->Run();
        // mainForm dies with this block, so the application drops its pointer first.
        Application->MainForm = nullptr;
        exitCode = mainForm.ExitCode;
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return exitCode;
}
