#include "controls/scripted_ui_services.h"
#include "controls/ui_seam.h"

#include "resources/ui_language.h"

#include <gtest/gtest.h>

namespace {

TEST(UiSeam, ScriptedDoubleRecordsCallsAndAnswersInOrder)
{
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);
    EXPECT_EQ(&UiServices(), &ui);

    ui.QueueMessageAnswer(HX_IDNO);
    ui.QueueDialogAnswer(QStringLiteral("/data/site1.xml"));
    ui.QueueDialogAnswer(std::nullopt);
    ui.QueueDialogAnswer(QStringLiteral("/data/capture"));

    EXPECT_EQ(UiServices().ShowMessage(nullptr, QStringLiteral("Failed to open device"), HX_CAPTION_ERROR,
                                       HX_MB_ICONERROR | HX_MB_TOPMOST),
              HX_IDNO);
    EXPECT_EQ(UiServices().ShowMessage(nullptr, QStringLiteral("unscripted"), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION),
              HX_IDOK);
    FileDialogRequest open;
    open.filter = QStringLiteral("Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||");
    open.initialName = QStringLiteral("RadarParamConfig.xml");
    open.fileMustExist = true;
    EXPECT_EQ(UiServices().OpenFile(open), QStringLiteral("/data/site1.xml"));
    FileDialogRequest save = open;
    save.defaultExt = QStringLiteral("xml");
    save.overwritePrompt = true;
    EXPECT_EQ(UiServices().SaveFile(save), std::nullopt);
    EXPECT_EQ(UiServices().ChooseFolder(nullptr, QStringLiteral("CaptureData")), QStringLiteral("/data/capture"));
    EXPECT_EQ(UiServices().OpenFile(open), std::nullopt) << "an unscripted dialog is cancelled";
    {
        CWaitCursorScope outer;
        CWaitCursorScope inner;
        EXPECT_EQ(ui.WaitCursorDepth(), 2);
    }
    EXPECT_EQ(ui.WaitCursorDepth(), 0);

    using K = CScriptedUiServices::CallKind;
    const auto& calls = ui.Calls();
    ASSERT_EQ(calls.size(), 10u);
    const K kinds[] = {K::Message, K::Message, K::OpenFile, K::SaveFile, K::ChooseFolder,
                       K::OpenFile, K::BeginWaitCursor, K::BeginWaitCursor, K::EndWaitCursor, K::EndWaitCursor};
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(calls[0].text, QStringLiteral("Failed to open device"));
    EXPECT_EQ(calls[0].captionId, HX_CAPTION_ERROR);
    EXPECT_EQ(calls[0].style, HX_MB_ICONERROR | HX_MB_TOPMOST);
    EXPECT_EQ(calls[3].file.defaultExt, QStringLiteral("xml"));
    EXPECT_TRUE(calls[3].file.overwritePrompt);
    EXPECT_EQ(calls[4].text, QStringLiteral("CaptureData"));
    EXPECT_EQ(ui.CallsOf(K::OpenFile).size(), 2u);
}

TEST(UiSeam, CaptionsComeFromTheStringTableInTheCurrentLanguage)
{
    const auto saved = GetProcessPreferredUILanguages();
    struct Case {
        const char* language;
        int id;
        const char* caption;
    } const cases[] = {
        {"en-US", HX_CAPTION_ERROR, "Error"},
        {"en-US", HX_CAPTION_NOTE, "Note"},
        {"en-US", HX_CAPTION_SUCCESS, "Success"},
        {"zh-CN", HX_CAPTION_ERROR, "错误"},
        {"zh-CN", HX_CAPTION_NOTE, "提示"},
        {"zh-CN", HX_CAPTION_SUCCESS, "成功"},
    };
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);
    for (const Case& c : cases) {
        SetProcessPreferredUILanguages({c.language});
        UiServices().ShowMessage(nullptr, QStringLiteral("x"), c.id, HX_MB_OK);
        EXPECT_EQ(ui.Calls().back().caption.toStdString(), c.caption) << c.language << " " << c.id;
    }
    SetProcessPreferredUILanguages(saved);
}

TEST(UiSeam, InstallingAndRestoringTheServices)
{
    // Taken before any scope exists, so it refers to the default services.
    IUiServices& qt = UiServices();
    CScriptedUiServices a, b;
    {
        CScopedUiServices first(&a);
        {
            CScopedUiServices second(&b);
            EXPECT_EQ(&UiServices(), &b);
        }
        // Leaving a scope brings back the services installed before it, here a, and not the
        // default.
        EXPECT_EQ(&UiServices(), &a);
    }
    EXPECT_EQ(&UiServices(), &qt);
    EXPECT_EQ(dynamic_cast<CScriptedUiServices*>(&qt), nullptr);
}

TEST(UiSeam, PipeFiltersBecomeQtFilters)
{
    // The cases cover a label that already shows its pattern, which is not repeated, and one that
    // does not: "Images" gains "(*.png *.bmp)", with semicolons turned into spaces. "*.*" becomes
    // "*".
    struct Case {
        const char* pipe;
        const char* qt;
    } const cases[] = {
        {"Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||",
         "Radar Parameter Config File(*.xml);;All Files (*)"},
        {"Download Files (*.dat)|*.dat|All Files (*.*)|*.*||", "Download Files (*.dat);;All Files (*)"},
        {"Images|*.png;*.bmp||", "Images (*.png *.bmp)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.pipe)).toStdString(), c.qt) << c.pipe;
}

}  // namespace
