#pragma once
// The main window's layout as tables that read like the design: every control with its kind, group,
// place at 96 DPI, tab order and caption. Portable: the window code turns these into child windows,
// the tests compare real places against them.
#include "widgets/dpi_scale.h"

#include <array>
#include <span>
#include <vector>

namespace quillet {

enum class TControlKind {
    GroupBox,
    Label,
    Edit,
    ReadOnlyEdit,
    PushButton,
    RadioButton,
    UpDown,
    Image,
    GlowButton,
    Bevel
};

// Groups in the window's order; Window means placed directly in the client area.
enum class TGroup { Window, Backup, Exec, Link };

enum class TCtl {
    agbNew,
    agbOpen,
    agbSave,
    bvl2,
    agbBackup,
    agbRestore,
    bvl1,
    agbAbout,
    bvlTop,
    gbBackup,
    lbBSrc,
    edBSrc,
    sbBSrc,
    lbBDest,
    edBDest,
    sbBDest,
    rbBOne,
    rbBCount,
    edBCount,
    udBCount,
    gbExec,
    lbRTarget,
    edRTarget,
    sbRTarget,
    lbRWorkDir,
    edRWorkDir,
    sbRWorkDir,
    sbRun,
    gbLink,
    imgSIcon,
    lbSLabel,
    edSLabel,
    lbSPath,
    edSPath,
    sbProps,
    Count
};
inline constexpr int kControlCount = static_cast<int>(TCtl::Count);

struct TRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// A label has no size in the table (w = h = 0): it takes the size of its text. Captions of labels,
// radio and push buttons carry their access key ('&' before the letter).
// tab < 0: not in the tab order. caption: nullptr when the control shows an action or data.
struct TControlDef {
    TCtl id;
    const wchar_t* name;
    TControlKind kind;
    TGroup group;
    TRect place; // inside the group for group members, else in client coordinates
    int tab;
    const wchar_t* caption;
};

std::span<const TControlDef> ControlTable();
const TControlDef& ControlDef(TCtl id);

// The client area at 96 DPI.
inline constexpr int kClientWidth = 512;
inline constexpr int kClientHeight = 425;
// Depth of the glass frame at the top with composition on.
inline constexpr int kGlassDepth = 40;

struct TLayoutOptions {
    bool composition = false;
    int dpi = 96;
};

// The group boxes, stacked from the top: each below the previous one (or below the top bevel when
// it shows) after its top margin, in client coordinates at 96 DPI.
std::array<TRect, 3> GroupPlaces(bool composition);

// The order the controls are created in, which is the tab order and the order a screen reader reads
// them in: the groups, each box followed by its members by tab with every label directly before its
// field (the next row of the table), then the toolbar from left to right.
std::vector<TCtl> CreationOrder();

// Whether a control shows at all: the bevels only without composition.
bool ControlVisible(TCtl id, bool composition);

// A control's place in client coordinates at the given DPI. Edges are scaled, not sizes, so that
// neighbours stay flush at any DPI.
TRect ControlPlace(TCtl id, const TLayoutOptions& options);

} // namespace quillet
