// What every platform shares: the test hooks it reads, and dialogs sent as messages where no
// window is on the screen.
#include <new>
#include <string>

#include "emulator/emulator.h"
#include "emulator/platform/platform.h"

namespace vx::emu {

namespace {
DialogObserver g_dialogObserver = nullptr;
ContextStep g_contextFailure = ContextStep::Done;
} // namespace

void setDialogObserver(DialogObserver observer) {
    g_dialogObserver = observer;
}
DialogObserver dialogObserver() {
    return g_dialogObserver;
}
void setContextFailureForTesting(ContextStep step) {
    g_contextFailure = step;
}
ContextStep contextFailureForTesting() {
    return g_contextFailure;
}

void sendDialogAsMessage(const DialogResource &dialog) {
    try {
        DialogView view;
        view.title = dialog.title;
        std::string text;
        for (int i = 0; i < dialog.controlCount; ++i) {
            const DialogControl &c = dialog.controls[i];
            view.texts.push_back(c.text);
            if (c.kind == DialogControl::Text) text += std::string(c.text) + "\n";
        }
        if (DialogObserver observer = dialogObserver()) observer(view);
        vx::emu::messageBox(dialog.title, text.c_str(), MessageIcon::Plain);
    } catch (const std::bad_alloc &) {
    }
}

} // namespace vx::emu
