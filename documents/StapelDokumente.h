#pragma once

struct TStapelHooks;

// Gives a batch run its documents: statistics, cutting plans (in colour),
// cut list and quantity list as PDF files (output mode 0, marker "$"), the
// output settings of a run and the reset of the produced-file list.
void StapelDokumenteAnbinden(TStapelHooks& Hooks);
