#include "Program.h"

#include "uMain.h"

int RunKovira() {
    try {
        Application->Initialize();
        Application->Title = "Kovira";
        TMainForm mainForm;
        Application->CreateForm(mainForm);
        Application->Run();
        Application->MainForm = nullptr;
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
