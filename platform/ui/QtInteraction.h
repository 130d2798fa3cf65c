#pragma once

#include "platform/Interaction.h"

#include <functional>
#include <memory>

class QInputDialog;
class QWidget;

// The interaction service on Qt dialogs. Higher layers register handlers
// for their own dialog kinds (DialogKind::Other, by name) or replace the
// built-in dialog of a kind, without changes here.
namespace platform {

using DialogHandler = std::function<DialogResult(const DialogRequest&)>;

// Handler for DialogKind::Other requests with this name (ignoring case).
void registerDialogHandler(const QString& name, DialogHandler handler);
// Handler that replaces the built-in dialog of a kind.
void registerDialogHandler(DialogKind kind, DialogHandler handler);
void unregisterDialogHandler(const QString& name);
void unregisterDialogHandler(DialogKind kind);

class QtInteraction : public Interaction {
public:
    DialogResult ask(const DialogRequest& request) override;
    // Unattended in a batch run and without a screen (offscreen or
    // minimal platform), so that nothing waits for an answer there.
    bool isUnattended() const override;
};

// The window that dialogs belong to: the active window, else none.
QWidget* dialogParent();

// The width a window needs to show its title whole: the title bar centres
// it, in bold, between the window's icon and its buttons.
int titleBarWidth(const QString& title);

// The input box of a DialogKind::Input request, not yet shown: wide enough
// for its title beside the title bar's buttons and for its prompt.
std::unique_ptr<QInputDialog> inputDialog(const DialogRequest& request);

} // namespace platform
