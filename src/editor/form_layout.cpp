/*
 * Holds the table of every control in the main window and derives three things from it: the
 * creation order, the stacked places of the three group boxes, and each control's scaled place in
 * client coordinates. The table is indexed directly by TCtl, and compile-time checks enforce that.
 * GroupPlaces stacks the boxes below the top bevel, or from the top when composition hides it.
 * ControlPlace then offsets each group member by its box and scales the edges to the DPI.
 */
#include "editor/form_layout.h"

#include <algorithm>
#include <cstdlib>

namespace quillet {

namespace {

using K = TControlKind;
using G = TGroup;

// clang-format off
constexpr TControlDef kControls[] = {
    // The toolbar strip, in client coordinates. Glow buttons take caption and picture from their action.
    {TCtl::agbNew,     L"agbNew",     K::GlowButton,   G::Window, {0, 2, 72, 32},    0, nullptr},
    {TCtl::agbOpen,    L"agbOpen",    K::GlowButton,   G::Window, {76, 2, 84, 32},   1, nullptr},
    {TCtl::agbSave,    L"agbSave",    K::GlowButton,   G::Window, {164, 2, 72, 32},  2, nullptr},
    {TCtl::bvl2,       L"bvl2",       K::Bevel,        G::Window, {240, 4, 2, 28},  -1, nullptr},
    {TCtl::agbBackup,  L"agbBackup",  K::GlowButton,   G::Window, {246, 2, 88, 32},  3, nullptr},
    {TCtl::agbRestore, L"agbRestore", K::GlowButton,   G::Window, {338, 2, 88, 32},  4, nullptr},
    {TCtl::bvl1,       L"bvl1",       K::Bevel,        G::Window, {430, 4, 2, 28},  -1, nullptr},
    {TCtl::agbAbout,   L"agbAbout",   K::GlowButton,   G::Window, {436, 2, 72, 32},  5, nullptr},
    {TCtl::bvlTop,     L"bvlTop",     K::Bevel,        G::Window, {0, 38, kClientWidth, 2}, -1, nullptr},

    {TCtl::gbBackup,   L"gbBackup",   K::GroupBox,     G::Window, {8, 0, 496, 154}, -1, L" Backup options "},
    {TCtl::lbBSrc,     L"lbBSrc",     K::Label,        G::Backup, {12, 24, 0, 0},   -1, L"&Source:"},
    {TCtl::edBSrc,     L"edBSrc",     K::Edit,         G::Backup, {104, 20, 355, 23}, 0, L""},
    {TCtl::sbBSrc,     L"sbBSrc",     K::PushButton,   G::Backup, {463, 20, 22, 21}, 1, L"..."},
    {TCtl::lbBDest,    L"lbBDest",    K::Label,        G::Backup, {12, 56, 0, 0},   -1, L"&Destination:"},
    {TCtl::edBDest,    L"edBDest",    K::Edit,         G::Backup, {104, 52, 355, 23}, 2, L""},
    {TCtl::sbBDest,    L"sbBDest",    K::PushButton,   G::Backup, {463, 52, 22, 21}, 3, L"..."},
    {TCtl::rbBOne,     L"rbBOne",     K::RadioButton,  G::Backup, {12, 92, 113, 17}, 4, L"Simple &backup"},
    {TCtl::rbBCount,   L"rbBCount",   K::RadioButton,  G::Backup, {12, 115, 170, 17}, 5, L"Defined backups &number:"},
    {TCtl::edBCount,   L"edBCount",   K::Edit,         G::Backup, {188, 113, 42, 23}, 6, L"8"},
    {TCtl::udBCount,   L"udBCount",   K::UpDown,       G::Backup, {230, 113, 15, 23}, 7, nullptr},

    {TCtl::gbExec,     L"gbExec",     K::GroupBox,     G::Window, {8, 0, 496, 88},  -1, L" Run options "},
    {TCtl::lbRTarget,  L"lbRTarget",  K::Label,        G::Exec,   {12, 24, 0, 0},   -1, L"&Target:"},
    {TCtl::edRTarget,  L"edRTarget",  K::Edit,         G::Exec,   {104, 20, 355, 23}, 0, L""},
    {TCtl::sbRTarget,  L"sbRTarget",  K::PushButton,   G::Exec,   {463, 20, 22, 21}, 1, L"..."},
    {TCtl::lbRWorkDir, L"lbRWorkDir", K::Label,        G::Exec,   {12, 56, 0, 0},   -1, L"Startup &folder:"},
    {TCtl::edRWorkDir, L"edRWorkDir", K::Edit,         G::Exec,   {104, 52, 261, 23}, 2, L""},
    {TCtl::sbRWorkDir, L"sbRWorkDir", K::PushButton,   G::Exec,   {367, 52, 22, 21}, 3, L"..."},
    {TCtl::sbRun,      L"sbRun",      K::PushButton,   G::Exec,   {410, 51, 75, 25}, 4, nullptr},

    {TCtl::gbLink,     L"gbLink",     K::GroupBox,     G::Window, {8, 0, 496, 115}, -1, L" Shortcut info "},
    {TCtl::imgSIcon,   L"imgSIcon",   K::Image,        G::Link,   {12, 20, 48, 48}, -1, nullptr},
    {TCtl::lbSLabel,   L"lbSLabel",   K::Label,        G::Link,   {80, 24, 0, 0},   -1, L"&Label:"},
    {TCtl::edSLabel,   L"edSLabel",   K::ReadOnlyEdit, G::Link,   {144, 20, 341, 23}, 1, L""},
    {TCtl::lbSPath,    L"lbSPath",    K::Label,        G::Link,   {80, 56, 0, 0},   -1, L"L&ocation:"},
    {TCtl::edSPath,    L"edSPath",    K::ReadOnlyEdit, G::Link,   {144, 52, 341, 23}, 2, L""},
    {TCtl::sbProps,    L"sbProps",    K::PushButton,   G::Link,   {410, 79, 75, 25}, 0, nullptr},
};
// clang-format on

static_assert(std::size(kControls) == static_cast<std::size_t>(TCtl::Count));

// Checks row by row that each id equals its index, so ControlDef can index the table by the enum
// value without a search.
constexpr bool TableInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kControls); ++i)
        if (static_cast<std::size_t>(kControls[i].id) != i)
            return false;
    return true;
}
static_assert(TableInEnumOrder(), "the control table is indexed by TCtl");

// The groups are aligned to the top, one below the other: top margins and heights.
struct TGroupAlign {
    // The box whose table place supplies x, width and height; its table y is ignored, because the
    // y is stacked.
    TCtl box;
    int topMargin;
};
// Stacking at 96 DPI without composition starts below the bevel at 38+2=40. Backup then sits at 44
// and ends at 198, Exec at 206..294, and Link at 302..417.
constexpr TGroupAlign kGroupAlign[] = {{TCtl::gbBackup, 4}, {TCtl::gbExec, 8}, {TCtl::gbLink, 8}};
// With composition the top bevel is hidden, so the first group's margin grows by the strip it left.
constexpr int kBackupMarginComposed = 44;
// Shift to the right applied to the toolbar buttons and the vertical bevels when composition is
// off; agbOpen's x of 76 becomes 78.
constexpr int kToolbarShiftPlain = 2;

} // namespace

// A view over the static table, in enum order and valid for the program's lifetime.
std::span<const TControlDef> ControlTable()
{
    return kControls;
}

// Relies on the order that TableInEnumOrder enforces.
const TControlDef& ControlDef(TCtl id)
{
    return kControls[static_cast<int>(id)];
}

namespace {

// Gives each group box and its members the same key: the boxes by id, and members by their group's
// enum value minus one (Backup 1 becomes 0). Controls placed directly in the window get 3.
int GroupOrder(const TControlDef& def)
{
    switch (def.id) {
    case TCtl::gbBackup:
        return 0;
    case TCtl::gbExec:
        return 1;
    case TCtl::gbLink:
        return 2;
    default:
        break;
    }
    if (def.group != TGroup::Window)
        return static_cast<int>(def.group) - 1;
    return 3; // the toolbar after the groups
}

// A label takes its field's place in the order, just before it.
int OrderTab(const TControlDef& def)
{
    // The row's index equals its id, so i + 1 is the next row; a label in the last row would keep
    // its own tab.
    const std::size_t i = static_cast<std::size_t>(def.id);
    // lbBSrc (tab -1) takes edBSrc's tab 0, so the label ties with its field and the last
    // comparison places it first. Non-label rows with tab -1 (the image, the bevels) keep -1 and
    // sort ahead of tab 0.
    if (def.kind == TControlKind::Label && i + 1 < std::size(kControls))
        return kControls[i + 1].tab;
    return def.tab;
}

} // namespace

std::vector<TCtl> CreationOrder()
{
    std::vector<const TControlDef*> order;
    for (const TControlDef& def : kControls)
        order.push_back(&def);
    // The stable sort keeps table order for rows that tie on every key.
    std::stable_sort(order.begin(), order.end(), [](const TControlDef* a, const TControlDef* b) {
        const int ga = GroupOrder(*a), gb = GroupOrder(*b);
        if (ga != gb)
            return ga < gb;
        // Inside a group, the box comes before its members whatever their tabs.
        const bool boxA = a->kind == TControlKind::GroupBox, boxB = b->kind == TControlKind::GroupBox;
        if (boxA != boxB)
            return boxA;
        const int ta = OrderTab(*a), tb = OrderTab(*b);
        if (ta != tb)
            return ta < tb;
        // Breaks a label/field tie with the label first; any other tie returns false and stays in
        // table order.
        return a->kind == TControlKind::Label && b->kind != TControlKind::Label;
    });
    std::vector<TCtl> ids;
    for (const TControlDef* def : order)
        ids.push_back(def->id);
    return ids;
}

std::array<TRect, 3> GroupPlaces(bool composition)
{
    std::array<TRect, 3> places{};
    int y = 0;
    // Bevels are hidden under composition, so the stacking then starts at y = 0.
    if (ControlVisible(TCtl::bvlTop, composition)) {
        const TRect& top = ControlDef(TCtl::bvlTop).place;
        y = top.y + top.h;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TRect& box = ControlDef(kGroupAlign[i].box).place;
        // The composed margin of 44 equals the plain 40 + 4, so the Backup box lands at y = 44
        // either way.
        const int margin = (i == 0 && composition) ? kBackupMarginComposed : kGroupAlign[i].topMargin;
        y += margin;
        places[i] = {box.x, y, box.w, box.h};
        y += box.h;
    }
    return places;
}

// Every control except a bevel shows in both modes.
bool ControlVisible(TCtl id, bool composition)
{
    if (ControlDef(id).kind == TControlKind::Bevel)
        return !composition;
    return true;
}

TRect ControlPlace(TCtl id, const TLayoutOptions& options)
{
    const TControlDef& def = ControlDef(id);
    // Recomputed on every call, so each result reflects the given composition flag.
    const auto groups = GroupPlaces(options.composition);
    TRect r = def.place;
    switch (def.group) {
    case TGroup::Window:
        // The group boxes take their stacked places instead of their table rows.
        if (id == TCtl::gbBackup)
            r = groups[0];
        else if (id == TCtl::gbExec)
            r = groups[1];
        else if (id == TCtl::gbLink)
            r = groups[2];
        else if (!options.composition && id != TCtl::bvlTop)
            r.x += kToolbarShiftPlain; // glow buttons and the two vertical bevels
        break;
    case TGroup::Backup:
    case TGroup::Exec:
    case TGroup::Link: {
        // Uses Backup..Link = 1..3 to index the stacked boxes. For example, edBSrc at {104, 20}
        // inside Backup at {8, 44} gives {112, 64, 355, 23} before scaling.
        const TRect& g = groups[static_cast<int>(def.group) - 1];
        r.x += g.x;
        r.y += g.y;
        break;
    }
    }
    // Each edge is scaled on its own, and width and height come from the scaled edges. Controls
    // that share an edge at 96 DPI therefore share it after scaling, with no gap from rounding the
    // sizes separately.
    const int left = ScaleToDpi(r.x, options.dpi), top = ScaleToDpi(r.y, options.dpi);
    const int right = ScaleToDpi(r.x + r.w, options.dpi), bottom = ScaleToDpi(r.y + r.h, options.dpi);
    return {left, top, right - left, bottom - top};
}

} // namespace quillet
