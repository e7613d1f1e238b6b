// Help documents: includes, template variables, the document a memo keeps, and the empty
// document made for a help box whose document does not exist yet.
#include "shellkit/help_documents.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "shellkit/support/recording_launcher.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/rich_edit.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// A help document as the word processor writes it, around the body.
std::string rtfDocument(const std::string& body) {
  // The blank after \fs16 ends that control word and is not part of the body. The size is in
  // half-points, so 16 is the 8 point text that the memo test expects.
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
         "\\viewkind4\\uc1\\pard\\f0\\fs16 " +
         body + "\r\n}\r\n";
}

// Works on process-wide state: the document caches, the argument override and the extra template
// variables. All three are reset before and after each test, so that neither an earlier test nor
// this one can colour the results of another.
class HelpDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHelpDocumentCaches();
    // An empty list means a program started without arguments, which hides those of the test
    // runner. TearDown passes nullopt instead, which removes the override altogether.
    setCommandLineArgumentsOverride(std::vector<std::string>{});
    setGlobalExtraTemplateVariables({});
    helpFolder = getSettingsFolder() + DEFAULT_HELP_FOLDER;
    ASSERT_TRUE(ForceDirectories(helpFolder));
  }
  void TearDown() override {
    setCommandLineArgumentsOverride(std::nullopt);
    setGlobalExtraTemplateVariables({});
    resetHelpDocumentCaches();
  }
  void write(const std::string& name, const std::string& text) {
    saveStringToFile(text, helpFolder + name);
  }
  // The document is named by its full path, while the help folder goes along separately under its
  // relative name.
  std::string load(const std::string& name, const TDynamicNameValuePairArray& pairs = {}) {
    return loadHelpText(helpFolder + name, pairs, DEFAULT_HELP_FOLDER, true);
  }

  std::string helpFolder;
};

// Each case: the files of the help folder, the document, the program's arguments and the text
// the document loads as.
TEST_F(HelpDocuments, LoadingExpandsIncludesAndVariablesAsDesigned) {
  // The loop writes files and then document as document.rtf, and sets arguments as the command
  // line before it loads. what only labels a failure.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string document;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // A refused name does not raise: this text followed by the name takes the place of the
  // directive, and the rest of the document is still processed. A permitted name whose file is
  // missing does raise, as a later test shows.
  const std::string refused =
      "(HelpCode::processIncludeFiles) Refused include file name (a help document's name only): ";
  // Ends in \par on purpose. The forum variable keeps it, whereas an included body loses its final
  // one.
  const std::string forum = rtfDocument("see the forum\\par");
  // Includes go one level deep: pasted text is not searched for further directives, which is why a
  // document that includes itself comes to an end. An included body is trimmed, loses one final
  // \par and is trimmed of blanks: "  one\par two\par  " becomes "one\par two". Extraction starts
  // after the font size and stops at the first closing brace, so "first} second}" gives "first".
  const std::vector<Case> cases = {
      {"an include twice: both places get the body, an include inside it stays",
       {{"common.rtf", rtfDocument("shared %INCLUDE_FILE(inner.rtf)%")},
        {"inner.rtf", rtfDocument("never pasted")}},
       "A %INCLUDE_FILE(common.rtf)% B %INCLUDE_FILE(common.rtf)% C",
       {},
       "A shared %INCLUDE_FILE(inner.rtf)% B shared %INCLUDE_FILE(inner.rtf)% C"},
      {"a document that includes itself twice is pasted once in each place",
       {{"self.rtf", rtfDocument("me %INCLUDE_FILE(self.rtf)%")}},
       "%INCLUDE_FILE(self.rtf)%|%INCLUDE_FILE(self.rtf)%",
       {},
       "me %INCLUDE_FILE(self.rtf)%|me %INCLUDE_FILE(self.rtf)%"},
      {"a final \\par of an included body goes, blanks around it too",
       {{"par.rtf", rtfDocument("  one\\par two\\par  ")}},
       "[%INCLUDE_FILE(par.rtf)%]",
       {},
       "[one\\par two]"},
      {"only the exact \\par goes",
       {{"upper.rtf", rtfDocument("one\\PAR")}},
       "[%INCLUDE_FILE(upper.rtf)%]",
       {},
       "[one\\PAR]"},
      {"an included file without a body leaves the directive",
       {{"plain.rtf", "just text, no rich text"}},
       "[%INCLUDE_FILE(plain.rtf)%]",
       {},
       "[%INCLUDE_FILE(plain.rtf)%]"},
      {"the body ends at the first closing brace after the font size",
       {{"brace.rtf", "{\\rtf1{\\fonttbl}\\viewkind4\\pard\\fs20 first} second}"}},
       "[%INCLUDE_FILE(brace.rtf)%]",
       {},
       "[first]"},
      {"bytes of 0x80 and above survive includes and variables",
       {{"bytes.rtf", rtfDocument("caf\xe9 \x80\xff")}},
       "\xe4 %INCLUDE_FILE(bytes.rtf)% %CURRENT_ROBOT_ALIAS% \x9f",
       {},
       "\xe4 caf\xe9 \x80\xff R\xf6vio \x9f"},
      {"the forum variable comes from its file, its \\par kept",
       {{TECH_SUPPORT_FORUM_FILE_NAME, forum}},
       "Ask: %TECH_SUPPORT_FORUM%",
       {},
       "Ask: see the forum\\par"},
      {"with the azure switch the forum variable stays",
       {{TECH_SUPPORT_FORUM_FILE_NAME, forum}},
       "Ask: %TECH_SUPPORT_FORUM%",
       {"azure"},
       "Ask: %TECH_SUPPORT_FORUM%"},
      {"variables in lower case are replaced too",
       {{TECH_SUPPORT_FORUM_FILE_NAME, forum}},
       "%tech_support_forum%|%Current_Robot_Alias%",
       {},
       "see the forum\\par|R\xf6vio"},
      {"a refused include is an error line, the others are pasted",
       {{"ok.rtf", rtfDocument("fine")}},
       "%INCLUDE_FILE(../x)%\n%INCLUDE_FILE(/etc/passwd)%\n%INCLUDE_FILE(c:x)%\n"
       "%INCLUDE_FILE(sub/ok.rtf)%\n%INCLUDE_FILE(sub\\ok.rtf)%\n%INCLUDE_FILE()%\n"
       "%INCLUDE_FILE(ok.rtf)%",
       {},
       refused + "../x\n" + refused + "/etc/passwd\n" + refused + "c:x\n" + refused +
           "sub/ok.rtf\n" + refused + "sub\\ok.rtf\n" + refused + "\nfine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a text remembered from an earlier case could answer for the files just written.
    // The files themselves stay in the folder from case to case, so a new case must not count on
    // one being absent.
    resetHelpDocumentCaches();
    setCommandLineArgumentsOverride(c.arguments);
    for (const auto& [name, text] : c.files) write(name, text);
    write("document.rtf", c.document);
    // The alias pair is passed in each case, also where the document does not use it. Its value
    // holds a byte above 0x7F, so the replacement itself is tested for such bytes too.
    EXPECT_EQ(load("document.rtf", {{"%CURRENT_ROBOT_ALIAS%", "R\xf6vio"}}), c.expected);
  }
}

TEST_F(HelpDocuments, StandardVariablesAndSubstitutionsInTheirOrder) {
  // The settings folder follows the program path, but helpFolder was worked out in SetUp, before
  // this override. So vars.rtf is still written to and loaded from the earlier folder, and only
  // the value of %INSTALL_DIR% changes.
  setProgramFilePathOverride("/opt/hub/bin/hubserver");
  // %WHO% is defined twice to show the order: the pair given to load is replaced first, and its
  // lower-case key %who% matches as well, so the result is "given". %GLOBAL_ONLY% shows that the
  // program-wide pairs still apply.
  setGlobalExtraTemplateVariables({{"%WHO%", "global"}, {"%GLOBAL_ONLY%", "g"}});
  write("vars.rtf",
        "%exe_name_only% %INSTALL_DIR% %WHO% %GLOBAL_ONLY% %APPLICATION_CURRENT_VERSION%");
  const std::string text = load("vars.rtf", {{"%who%", "given"}});
  // Has to be read while the override is in force, or it would name another folder than the loaded
  // text does.
  const std::string installDir = getSettingsFolder();  // of the program named above
  setProgramFilePathOverride("");
  // The given pairs go before the program-wide ones; the program file has no version here.
  EXPECT_EQ(text, "hubserver " + installDir + " given g ");
}

TEST_F(HelpDocuments, FailuresRaiseTheDesignedTexts) {
  write("missing-include.rtf", "%INCLUDE_FILE(absent.rtf)%");
  EXPECT_EQ(
      raisedMessage([&] { load("missing-include.rtf"); }),
      "(HelpCode::processIncludeFiles) Include file does not exist: " + helpFolder + "absent.rtf");
  EXPECT_EQ(raisedMessage([&] { loadSubstVarFromFile(DEFAULT_HELP_FOLDER, "%OTHER%", false); }),
            "(loadSubstVarFromFile)\r\n --> Invalid substitution variable label: %OTHER%");
  // The forum file must not exist yet at this point. The same document is loaded again below, once
  // the file exists but has no rich text body, and then fails with the other message.
  write("forum-user.rtf", "%TECH_SUPPORT_FORUM%");
  EXPECT_EQ(raisedMessage([&] { load("forum-user.rtf"); }),
            "(loadSubstVarFromFile) Could not find the substitution variable file named : " +
                helpFolder + TECH_SUPPORT_FORUM_FILE_NAME + "\r\n");
  write(TECH_SUPPORT_FORUM_FILE_NAME, "no body here");
  EXPECT_EQ(raisedMessage([&] { load("forum-user.rtf"); }),
            "(loadSubstVarFromFile)\r\n --> RTF body extraction failed for substitution variable "
            "label: %TECH_SUPPORT_FORUM%");
  // A document that does not use the forum variable does not need its file.
  write("plain.rtf", "no forum here");
  // With the caches emptied and the file deleted, neither a remembered text nor the file could
  // supply the forum variable, so the load succeeds only because it is not looked for.
  resetHelpDocumentCaches();
  DeleteFile(helpFolder + TECH_SUPPORT_FORUM_FILE_NAME);
  EXPECT_EQ(load("plain.rtf"), "no forum here");
}

// Both a drive letter and a leading slash count as absolute. Folder and name are simply joined, so
// the folder has to bring its own closing separator.
TEST(HelpFilePath, AbsoluteFoldersAreUsedAsTheyAreOthersSitInTheSettingsFolder) {
  EXPECT_EQ(buildHelpFilePath("C:\\docs\\", "a.rtf"), "C:\\docs\\a.rtf");
  EXPECT_EQ(buildHelpFilePath("/srv/help/", "a.rtf"), "/srv/help/a.rtf");
  EXPECT_EQ(buildHelpFilePath("help/", "a.rtf"), getSettingsFolder() + "help/a.rtf");
}

// Adds a form with a memo to the help folder set up by the base class. The form owns the memo, so
// freeing the form frees both.
class HelpMemo : public HelpDocuments {
 protected:
  void SetUp() override {
    HelpDocuments::SetUp();
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    memo = new TRichEdit(form);
    memo->SetParent(form);
    // Loading into a memo with any other setting is refused, so each test here depends on this
    // line.
    memo->SetScrollBars(ssBoth);
  }
  void TearDown() override {
    // The kept document name is found through the memo, so it has to be released while the memo
    // still exists, before the form takes the memo with it.
    freeHelpDocumentNameHolder(memo);
    form->Free();
    vcl::resetApplication();
    HelpDocuments::TearDown();
  }
  // Passes no substitutions; with force false, a name the memo already shows leads to no load at
  // all.
  void loadInto(const std::string& name, bool force) {
    loadHelpDocument(memo, {}, name, force, DEFAULT_HELP_FOLDER);
  }

  TForm* form = nullptr;
  TRichEdit* memo = nullptr;
};

TEST_F(HelpMemo, TheMemoKeepsItsDocumentAndReloadsOnlyWhenForced) {
  write(TECH_SUPPORT_FORUM_FILE_NAME, rtfDocument("forum one"));
  write("page.rtf", "first %TECH_SUPPORT_FORUM%");
  loadInto("page.rtf", false);
  EXPECT_EQ(memo->Text(), "first forum one");
  EXPECT_EQ(helpDocumentNameOf(memo), "page.rtf");
  EXPECT_EQ(memo->Hint(), "page.rtf");

  // Both the page and the forum file change, so the text after the reload tells whether each was
  // read anew: "second" comes from the page, "forum two" from the forum file.
  write("page.rtf", "second %TECH_SUPPORT_FORUM%");
  write(TECH_SUPPORT_FORUM_FILE_NAME, rtfDocument("forum two"));
  loadInto("page.rtf", false);  // the same name without force: nothing happens
  EXPECT_EQ(memo->Text(), "first forum one");
  reloadHelpDocument(memo, DEFAULT_HELP_FOLDER, {});  // forced: the forum file is read again
  EXPECT_EQ(memo->Text(), "second forum two");

  loadInto("absent.rtf", true);  // a missing document leaves the memo as it was
  EXPECT_EQ(memo->Text(), "second forum two");
  EXPECT_EQ(helpDocumentNameOf(memo), "page.rtf");

  write("broken.rtf", "%INCLUDE_FILE(gone.rtf)%");
  // The include fails before the memo is touched. Text and kept name change together or not at
  // all, so a later reload still refers to the document that is on show.
  EXPECT_NE(raisedMessage([&] { loadInto("broken.rtf", false); }), "<no exception>");
  EXPECT_EQ(memo->Text(), "second forum two");
  EXPECT_EQ(helpDocumentNameOf(memo), "page.rtf");
}

TEST_F(HelpMemo, ARichDocumentShowsItsParagraphsAndFormattingNotItsSource) {
  write("styled.rtf",
        rtfDocument("{\\b Title}\\par plain \\i slanted\\i0  \\ul under\\ulnone  caf\\'e9\\par"));
  loadInto("styled.rtf", false);
  // Each \par becomes CR LF, \'e9 becomes the single byte E9, and the blank that ends a control
  // word disappears. Where two blanks follow, as after \i0, the second one is text.
  EXPECT_EQ(memo->Text(), "Title\r\nplain slanted under caf\xE9\r\n");
  const std::vector<TRichEditRun> title = memo->lineAttributes(0);
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].Attributes.Style, fsBold);
  EXPECT_EQ(title[0].Attributes.Name, "Tahoma");
  EXPECT_EQ(title[0].Attributes.Size, 8);
  std::vector<TFontStyles> styles;
  for (const TRichEditRun& run : memo->lineAttributes(1)) styles.push_back(run.Attributes.Style);
  // The five runs of the second line are "plain ", "slanted", a blank, "under" and the rest with
  // "caf\xE9". The lone blank is a run of its own because the styles on both sides differ from it.
  EXPECT_EQ(styles, (std::vector<TFontStyles>{0, fsItalic, 0, fsUnderline, 0}));
}

TEST_F(HelpMemo, WithoutForceTheForumFileIsReadOnce) {
  write(TECH_SUPPORT_FORUM_FILE_NAME, rtfDocument("forum one"));
  write("a.rtf", "%TECH_SUPPORT_FORUM%");
  write("b.rtf", "%TECH_SUPPORT_FORUM%");
  loadInto("a.rtf", false);
  write(TECH_SUPPORT_FORUM_FILE_NAME, rtfDocument("forum two"));
  // A different document name, so the page itself is loaded, but its forum text comes from the
  // first read.
  loadInto("b.rtf", false);
  EXPECT_EQ(memo->Text(), "forum one");
}

TEST_F(HelpMemo, AMemoWithoutBothScrollBarsIsRefused) {
  write("page.rtf", "text");
  memo->SetScrollBars(ssVertical);
  EXPECT_EQ(raisedMessage([&] { loadInto("page.rtf", false); }),
            "(showScrollBarsOnMemoIfRequired_NPM) Current setting of ScrollBars property is not "
            "ssBoth.");
}

TEST_F(HelpMemo, TheEmptyDocumentIsMadeOnceAndNeverOverwritten) {
  // The folder help/new/ is not made by SetUp, so the call has to create it along with the file.
  loadHelpDocumentCreateIfMissing(memo, "help/new/", "fresh.rtf", {});
  const std::string path = getSettingsFolder() + "help/new/fresh.rtf";
  EXPECT_EQ(loadStringFromFile(path), EMPTY_HELP_DOCUMENT_TEXT);
  EXPECT_EQ(memo->Text(), EMPTY_HELP_DOCUMENT_TEXT);
  saveStringToFile("edited by the user", path);
  // Drops the kept name, so that the second call does not take fresh.rtf for a document already on
  // show and really reads the file again.
  freeHelpDocumentNameHolder(memo);
  loadHelpDocumentCreateIfMissing(memo, "help/new/", "fresh.rtf", {});
  EXPECT_EQ(loadStringFromFile(path), "edited by the user");
  EXPECT_EQ(memo->Text(), "edited by the user");
}

TEST_F(HelpMemo, EditingOpensTheDocumentInTheWordProcessor) {
  // Stands in for the shell, so no word processor starts. The test keeps its own reference to read
  // the recorded calls, also after the launcher has been taken out again.
  auto launcher = std::make_shared<hubtest::RecordingLauncher>();
  plat::setShellLauncher(launcher);
  {
    vcl::ScopedDialogScript dialogs;
    // The message box bears the application title, which is how the script recognises it.
    Application->SetTitle("Help Test");
    dialogs.expect("Help Test")
        .withText("The help box does not have a document associated with it currently.")
        .kind(vcl::DialogKind::ShowMessage);
    editHelpDocument(memo, DEFAULT_HELP_FOLDER);
  }
  EXPECT_TRUE(launcher->calls.empty());
  write("page.rtf", "text");
  loadInto("page.rtf", false);
  editHelpDocument(memo, DEFAULT_HELP_FOLDER);
  plat::setShellLauncher(nullptr);
  // Just one entry, so the attempt without a document launched nothing. The path is passed in
  // quotes, which keeps it a single argument when it contains blanks.
  EXPECT_EQ(launcher->calls,
            std::vector<std::string>{"open|wordpad|\"" + helpFolder + "page.rtf\""});
}

}  // namespace
