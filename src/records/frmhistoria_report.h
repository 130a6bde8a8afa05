#pragma once
// The report view's state (frmhistoria_report.cpp).

struct ReportViewState {
    // The preview is being filled: its check boxes do not rebuild it meanwhile.
    bool BuildingReport = false;
    // The preview holds all notes of the pet (true) or the shown note (false).
    bool AllHistReport = false;
};
