// The window's order for screen readers, its access keys and the question before edits are dropped:
// the portable rules, natively and under Wine.
#include "editor/actions.h"
#include "editor/editor_texts.h"
#include "editor/form_layout.h"
#include "widgets/access_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Checks the portable rules behind the editor window's accessibility, with no window created. The
// first test takes the creation order and requires each label to sit directly before its field,
// the tab stops to follow one fixed sequence, and the backup group box to precede its first label.
// The access-key tests read the caption table and the action table, reusing action captions for
// the two buttons that show them. Each non-empty key must be unique, and stripping the markers
// must leave the visible text. The last test fixes the wording of the question asked before edits
// are dropped.
TEST(CreationOrder, EachLabelComesDirectlyBeforeItsFieldAndTheTabOrderStays)
{
    const std::vector<TCtl> order = CreationOrder();
    // Every control appears once in the order, so any missing entry or duplicate changes its size
    // from kControlCount.
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kControlCount));
    const std::pair<TCtl, TCtl> labelled[] = {
        {TCtl::lbBSrc, TCtl::edBSrc},         {TCtl::lbBDest, TCtl::edBDest},   {TCtl::lbRTarget, TCtl::edRTarget},
        {TCtl::lbRWorkDir, TCtl::edRWorkDir}, {TCtl::lbSLabel, TCtl::edSLabel}, {TCtl::lbSPath, TCtl::edSPath},
    };
    for (const auto& [label, field] : labelled) {
        const auto at = std::find(order.begin(), order.end(), label);
        ASSERT_NE(at, order.end());
        // A label at the very end has no following field; stopping here keeps the next line from
        // dereferencing past the end.
        ASSERT_NE(at + 1, order.end());
        EXPECT_EQ(*(at + 1), field) << ControlDef(label).name;
    }
    // The controls in the tab order keep it: the groups by tab, then the toolbar.
    std::vector<TCtl> tabStops;
    // Only controls whose tab value is zero or more count as tab stops; a negative value leaves a
    // control out of the sequence.
    for (TCtl id : order)
        if (ControlDef(id).tab >= 0)
            tabStops.push_back(id);
    const std::vector<TCtl> expected = {
        TCtl::edBSrc,   TCtl::sbBSrc,    TCtl::edBDest,    TCtl::sbBDest,   TCtl::rbBOne,     TCtl::rbBCount,
        TCtl::edBCount, TCtl::udBCount,  TCtl::edRTarget,  TCtl::sbRTarget, TCtl::edRWorkDir, TCtl::sbRWorkDir,
        TCtl::sbRun,    TCtl::sbProps,   TCtl::edSLabel,   TCtl::edSPath,   TCtl::agbNew,     TCtl::agbOpen,
        TCtl::agbSave,  TCtl::agbBackup, TCtl::agbRestore, TCtl::agbAbout,
    };
    EXPECT_EQ(tabStops, expected);
    // Each group box comes before its members.
    EXPECT_LT(std::find(order.begin(), order.end(), TCtl::gbBackup) - order.begin(),
              std::find(order.begin(), order.end(), TCtl::lbBSrc) - order.begin());
}

TEST(AccessKeys, EveryLabelRadioAndPushButtonWithTextHasItsOwnAndOnlyPropertiesTakesP)
{
    std::map<wchar_t, std::wstring> taken;
    for (const TControlDef& def : ControlTable()) {
        const bool wanted = def.kind == TControlKind::Label || def.kind == TControlKind::RadioButton ||
                            def.kind == TControlKind::PushButton;
        if (!wanted)
            continue;
        // A null caption counts as empty, which then fails the ASSERT_NE below unless the control
        // is one of the two action buttons.
        std::wstring caption = def.caption ? def.caption : L"";
        // These two buttons take their captions from the actions they run, so their keys are read
        // from the action table.
        if (def.id == TCtl::sbRun)
            caption = ActionDef(TActionId::acRun).caption;
        if (def.id == TCtl::sbProps)
            caption = ActionDef(TActionId::acSEdit).caption;
        if (caption == L"...")
            continue; // the browse buttons' three dots carry no letter
        const wchar_t key = AccessKeyOf(caption);
        // AccessKeyOf returns zero when the caption has no marker.
        ASSERT_NE(key, 0) << def.name;
        // When the key is already taken, emplace returns false and at points to the earlier owner,
        // which the message names.
        const auto [at, fresh] = taken.emplace(key, def.name);
        EXPECT_TRUE(fresh) << def.name << " and " << at->second << " share their key";
        // Alt+P is Properties' shortcut: only its own button may show it.
        if (static_cast<unsigned>(key) == ActionDef(TActionId::acSEdit).shortcut.key) {
            EXPECT_EQ(def.id, TCtl::sbProps) << def.name;
        }
    }
    // Each accepted caption adds one new key, so ten means ten controls with distinct keys.
    EXPECT_EQ(taken.size(), 10u);
}

TEST(AccessKeys, TheTextsReadAsWrittenWithoutTheirMarkers)
{
    const std::pair<TCtl, const wchar_t*> shown[] = {
        {TCtl::lbBSrc, L"Source:"},       {TCtl::lbBDest, L"Destination:"},
        {TCtl::rbBOne, L"Simple backup"}, {TCtl::rbBCount, L"Defined backups number:"},
        {TCtl::lbRTarget, L"Target:"},    {TCtl::lbRWorkDir, L"Startup folder:"},
        {TCtl::lbSLabel, L"Label:"},      {TCtl::lbSPath, L"Location:"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(WithoutAccessKey(ControlDef(id).caption), text) << ControlDef(id).name;
    EXPECT_EQ(WithoutAccessKey(ActionDef(TActionId::acRun).caption), L"Run");
    EXPECT_EQ(WithoutAccessKey(ActionDef(TActionId::acSEdit).caption), L"Properties");

    struct Case {
        const wchar_t* caption;
        const wchar_t* shown;
        wchar_t key;
    };
    // A doubled ampersand shows one literal "&" and is not a marker, and a trailing lone "&" stays
    // as text with no key. The key comes back upper case, so "&b" gives 'B'.
    const Case cases[] = {
        {L"&Source:", L"Source:", L'S'},
        {L"L&ocation:", L"Location:", L'O'},
        {L"Plain", L"Plain", 0},
        {L"A && B", L"A & B", 0},
        {L"A && &b", L"A & b", L'B'},
        {L"ends &", L"ends &", 0},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutAccessKey(c.caption), c.shown);
        EXPECT_EQ(AccessKeyOf(c.caption), c.key);
    }
}

TEST(EditorTexts, TheQuestionBeforeEditsAreDroppedNamesTheShortcut)
{
    EXPECT_EQ(SaveChangesText(L"Books"), L"Save changes to Books?");
    // An empty name falls back to the words "a new shortcut".
    EXPECT_EQ(SaveChangesText(L""), L"Save changes to a new shortcut?");
}

} // namespace
} // namespace quillet
