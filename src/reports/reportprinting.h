#pragma once
// Printing a rich-text box page by page with margins, laying its lines out for the printer's
// line width, as the printed report looks.
class RichTextBox;

// Prints the whole box on the current printer as one job, margins in twips. No printer at all
// (482) is raised to the caller, to be told in plain words; any other failure is reported
// (ShowError "modPrinter/PrintRTF") and the job dropped.
void PrintRTF(RichTextBox* box, int leftMargin, double topMargin, double rightMargin, double bottomMargin);

// The box breaks its lines at the printer's line width (paper width less both margins, in
// twips). Raises VbError when there is no printer or the width overflows.
void SetRtfTargetDevice(RichTextBox* box, int leftMargin, int rightMargin);
