#pragma once

class QWidget;
class TFOptions;
class TForm1;
class TPlanEditor;

// Wires the plan editor into the window: its shortcut on the main window
// (Ctrl+E) and the Plans button of Setup. The editor is made at its first
// opening, on the server directory of the settings then in force, and lives
// as long as the main window.
void installPlanEditor(TForm1 &window, TFOptions &options);

// The editor of the run, null before its first opening.
TPlanEditor *planEditor();
