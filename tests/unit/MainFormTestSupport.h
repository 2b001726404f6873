#pragma once
// What the main window's tests share: the window made as the process entry
// makes it, over the headless UI.

#include <memory>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"
#include "shell/uMain.h"

// Makes the main window with these command-line arguments (after the
// program's path) and runs its creation handler; `form` is replaced.
inline void StartMainForm(HeadlessUi& ui, std::unique_ptr<TMainForm>& form, const std::vector<AnsiString>& args) {
    ui.Arguments = {"kovira.exe"};
    ui.Arguments.insert(ui.Arguments.end(), args.begin(), args.end());
    Application->Title = "Kovira";
    Application->Terminated = false;
    Application->MainForm = nullptr;
    form.reset();
    form = std::make_unique<TMainForm>();
    Application->CreateForm(*form);
}
