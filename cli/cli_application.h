// The Qt application object a sub-command needs for its run: Qt SQL and the network layer load
// their plugins through a core one, the PDF writer lays text out with a GUI one's fonts. Held
// for the sub-command's run only, so it goes before Qt's own statics do.
#pragma once

#include <QCoreApplication>

#include <memory>

enum class CliAppKind { Core,
                        Gui };

// A new application object of that kind, or null when one exists already (a sub-command run
// inside another keeps the outer one). A GUI one draws offscreen unless QT_QPA_PLATFORM says
// otherwise. Without verbose only Qt's critical messages reach stderr.
std::unique_ptr<QCoreApplication> MakeCliApplication(CliAppKind kind, bool verbose);
// Whether the application object that exists can lay out text (a GUI one).
bool CliHasGuiApplication();
