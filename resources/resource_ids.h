// Resource identifiers shared by the .rc script and the code (plain macros: windres reads this too).
#pragma once

#define IDI_QUILLET 1

// The toolbar pictures, 24 x 24 PNG with alpha, as RCDATA in this order:
// New, Open, Save, Exit, Backup, Restore, About.
#define IDR_PICTURE_FIRST 200
#define QUILLET_PICTURE_COUNT 7
