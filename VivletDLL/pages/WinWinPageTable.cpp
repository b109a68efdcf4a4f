/*
 * Copies a constant list of window rows into a vector once per process and searches that vector by
 * page name. Lookup hands the name to Find, which turns away the names that have no row by rule,
 * makes sure the copy exists and then scans it from the front. Lookup then spreads the row it
 * found over the caller's pointers. The rows, the once-flag and the active flag are process-wide
 * state, so no object is needed, and a caller may start with Find or Lookup without calling Fill
 * first.
 */
#include "pages/WinWinPageTable.h"

#include "pages/PageNames.h"

#include <cstring>
#include <mutex>
#include <strings.h>

// Turns true at the end of the first successful Fill. It has external linkage because the header
// declares it extern, so other code can read it directly as well as through IsFilled.
bool s_bWinWinPagesActive = false;

namespace {

// The values are positional: name, left, top, right, bottom, child, kind, secondFlag, so a change
// to the order of Row's fields silently shifts every row. "ImageBank" reads as insets 0, 1, 4, 0,
// child 1, kind 0, secondFlag 1, and is the one row with child set. A "Variante1" or "Variante2"
// name is a separate entry with its own numbers; nothing falls back from it to the plain name. A
// row of zeros, such as "SlideShowScreen", still counts as found, unlike a name that is absent.
const WinWinPageTable::Row kRows[] = {
    {"WinToolbarSubMenu", 5, 14, 10, 16, 0, 1, 0},
    {"WinToolbarMenu", 5, 14, 10, 16, 0, 1, 0},
    {"WinZeroMenu", 0, 1, 1, 0, 0, 0, 0},
    {"Variante1WinZeroMenu", 0, 0, 4, 9, 0, 1, 0},
    {"WinDynaMenu", 0, 10, 2, 10, 0, 1, 0},
    {"Variante1WinDynaMenu", 4, 14, 9, 20, 0, 1, 0},
    {"WinFilterMenu", 6, 14, 16, 20, 0, 1, 0},
    {"WinMenu", 0, 10, 2, 10, 0, 1, 0},
    {"WinIconMenu", 0, 1, 1, 0, 0, 1, 0},
    {"WinRecentMenu", 0, 20, 0, 20, 0, 1, 0},
    {"AdoptColor", 4, 16, 14, 6, 0, 2, 0},
    {"About", 19, 24, 19, 24, 0, 0, 0},
    {"AlignAll", 4, 1, 6, 4, 0, 2, 0},
    {"Variante1alignmentpalette", 37, 20, 1, 0, 0, 2, 0},
    {"Variante2alignmentpalette", 0, 20, 33, 0, 0, 2, 0},
    {"anchor", 18, 5, 20, 20, 0, 2, 0},
    {"AutoForward", 9, 6, 13, 48, 0, 2, 0},
    {"AutoNumbering", 4, 1, 6, 4, 0, 2, 0},
    {"Background", 4, 1, 6, 6, 0, 2, 1},
    {"BorderSettings", 10, 6, 11, 12, 0, 2, 0},
    {"ButtonAlignmentPalette", 0, 22, 0, 0, 0, 2, 0},
    {"cdoptions", 4, 12, 24, 4, 0, 2, 0},
    {"chooseprintdescriptor", 4, 10, 30, 4, 0, 2, 0},
    {"ChoosePrinter", 4, 1, 6, 4, 0, 2, 0},
    {"ColCorExDialog", 4, 26, 21, 6, 0, 2, 0},
    {"ColorDialog", 4, 78, 34, 6, 0, 2, 0},
    {"ChooseSite", 4, 1, 6, 4, 0, 2, 0},
    {"configsquaredraw", 4, 1, 6, 6, 0, 2, 0},
    {"ContainerSettings", 4, 1, 6, 6, 0, 2, 0},
    {"CropFilterDialog", 15, 4, 5, 23, 0, 2, 1},
    {"datastorage", 4, 1, 6, 4, 0, 2, 0},
    {"descriptorprops", 4, 2, 6, 4, 0, 2, 0},
    {"DuoColor", 4, 38, 17, 7, 0, 2, 0},
    {"designsetebenen", 11, 4, 13, 7, 0, 2, 1},
    {"DrehDialog", 4, 73, 34, 6, 0, 2, 0},
    {"EnterAnyText", 4, 33, 34, 4, 0, 2, 0},
    {"explorerfenster", 6, 3, 9, 8, 0, 2, 1},
    {"EditDateTime", 4, 1, 6, 4, 0, 2, 0},
    {"EditShortcuts", 4, 1, 6, 4, 0, 2, 0},
    {"EnterNumber", 4, 1, 6, 4, 0, 2, 0},
    {"ExistingPix", 4, 1, 6, 4, 0, 2, 0},
    {"ExplorerStarter", 4, 1, 6, 6, 0, 2, 0},
    {"ExportSiteSelectFtpSettings", 4, 25, 36, 4, 0, 2, 0},
    {"FarbEqualizer", 4, 1, 6, 6, 0, 2, 0},
    {"FarbWahlDi", 9, 25, 10, 10, 0, 0, 1},
    {"FileInfos", 19, 38, 33, 36, 0, 0, 1},
    {"filterhistory", 18, 7, 16, 18, 0, 1, 1},
    {"Filter", 4, 8, 8, 6, 0, 2, 1},
    {"FileURL", 9, 10, 11, 11, 0, 2, 0},
    {"FolderThumbSize", 3, 1, 6, 4, 0, 2, 0},
    {"FontDi", 4, 1, 6, 6, 0, 2, 0},
    {"FormattedTextEditCtrl", 0, 0, 0, 0, 0, 0, 0},
    {"FTPDelete", 22, 14, 32, 18, 0, 2, 0},
    {"FTPProfile", 4, 1, 6, 4, 0, 2, 0},
    {"Variante1FTPProfile", 4, 32, 6, 4, 0, 2, 0},
    {"FTPSettings", 6, 5, 10, 10, 0, 2, 0},
    {"FTPTest", 4, 1, 6, 4, 0, 2, 0},
    {"GalerieOeffnen", 0, 0, 0, 0, 0, 2, 0},
    {"GuidesProps", 4, 1, 6, 6, 0, 2, 0},
    {"HsbDialog", 4, 16, 21, 6, 0, 2, 1},
    {"Hinweisfenster", 4, 29, 32, 5, 0, 2, 0},
    {"HundKDialog", 4, 51, 34, 6, 0, 2, 1},
    {"HinweisScroll", 4, 2, 6, 3, 0, 2, 0},
    {"HinweisScrollOption", 4, 1, 6, 4, 0, 2, 0},
    {"histogramm", 4, 1, 6, 5, 0, 2, 0},
    {"HtmlOverlay", 11, 9, 14, 13, 0, 2, 0},
    {"HTMLprops", 10, 9, 14, 13, 0, 2, 0},
    {"hudidit", 0, 0, 0, 0, 0, 2, 0},
    {"Hyperlink", 4, 4, 6, 241, 0, 2, 0},
    {"HyperlinkActions", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkAutopage", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkFile", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkImage", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkLabel", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkMail", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkNavigation", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkQXPage", 4, 0, 6, 6, 0, 2, 0},
    {"HyperlinkURL", 4, 0, 6, 6, 0, 2, 0},
    {"ImageBank", 0, 1, 4, 0, 1, 0, 1},
    {"InfoScroll", 13, 6, 15, 19, 0, 2, 0},
    {"InheritDescriptors", 4, 1, 6, 6, 0, 2, 0},
    {"InlineEditor", 19, 17, 38, 34, 0, 1, 0},
    {"InsertInfo1", 0, 0, 0, 0, 0, 2, 0},
    {"installtutorials", 4, 1, 6, 4, 0, 2, 0},
    {"JPEGQuality", 13, 6, 17, 18, 0, 2, 0},
    {"KnownImages", 4, 65, 19, 4, 0, 2, 0},
    {"LayoutBrowser", 4, 1, 6, 4, 0, 2, 0},
    {"LayoutPrint", 9, 8, 11, 8, 0, 2, 0},
    {"LabelList", 16, 10, 19, 14, 0, 2, 0},
    {"MailImg", 4, 1, 6, 4, 0, 2, 0},
    {"minimizedwindow", 10, 11, 27, 17, 0, 1, 0},
    {"Variante1minimizedwindow", 10, 11, 48, 17, 0, 1, 0},
    {"ManageShortcuts", 4, 1, 6, 4, 0, 2, 0},
    {"manypics", 4, 1, 6, 4, 0, 2, 0},
    {"MSJETwarning", 9, 11, 12, 13, 0, 2, 0},
    {"MoveAfterResize", 4, 1, 6, 4, 0, 2, 0},
    {"neuerordner", 4, 33, 34, 4, 0, 2, 0},
    {"NavLinkSort", 4, 1, 6, 4, 0, 2, 0},
    {"NewMedia", 0, 0, 0, 0, 0, 2, 0},
    {"NewWindowOptions", 4, 1, 6, 4, 0, 2, 0},
    {"open", 6, 3, 9, 8, 0, 2, 0},
    {"openquickstart", 4, 1, 6, 6, 0, 2, 0},
    {"OptimizeDialog", 4, 34, 34, 6, 0, 2, 1},
    {"ObjectPosition", 4, 1, 6, 6, 0, 2, 0},
    {"OversizeWarning", 4, 53, 17, 4, 0, 2, 0},
    {"PageSettings", 4, 1, 6, 4, 0, 2, 0},
    {"PasspartoutDialog", 4, 36, 25, 6, 0, 2, 1},
    {"PhotoWizardEnhanced", 7, 3, 7, 12, 0, 2, 0},
    {"photowizard", 4, 6, 7, 8, 0, 2, 0},
    {"prefimgsetting", 4, 1, 6, 4, 0, 2, 0},
    {"Printmodepalette", 0, 22, 0, 0, 0, 0, 0},
    {"printprefs", 4, 4, 22, 4, 0, 2, 0},
    {"printselection", 4, 1, 6, 6, 0, 2, 1},
    {"PrintNumber", 4, 20, 93, 6, 0, 2, 0},
    {"PrintCrop", 10, 15, 10, 12, 0, 2, 0},
    {"Printexportpalette", 0, 23, 0, 0, 0, 0, 0},
    {"PrinterConf", 4, 40, 51, 4, 0, 2, 0},
    {"PrintExport", 4, 1, 6, 6, 0, 2, 1},
    {"PrintFullSize", 4, 30, 45, 4, 0, 2, 0},
    {"PrintPreview", 7, 160, 25, 11, 0, 2, 0},
    {"PrintPreviewControls", 3, 7, 23, 9, 0, 1, 0},
    {"PrintPreviewDescriptor", 0, 0, 0, 0, 0, 0, 0},
    {"PrintPreviewScreen", 0, 0, 0, 0, 0, 0, 0},
    {"PrintServiceCrop", 10, 15, 10, 12, 0, 2, 0},
    {"ProxiPrefs", 4, 1, 6, 4, 0, 2, 0},
    {"PageProps", 4, 1, 6, 6, 0, 2, 0},
    {"PageScrollbarprops", 4, 1, 6, 6, 0, 2, 0},
    {"PageURL", 9, 9, 11, 10, 0, 2, 0},
    {"PrefFont", 17, 6, 18, 12, 0, 2, 0},
    {"PrefPixPublish", 12, 7, 12, 13, 0, 2, 0},
    {"PreviewWindow", 6, 3, 9, 9, 0, 2, 0},
    {"Project", 19, 8, 21, 18, 0, 2, 0},
    {"PublishLinkedGals", 4, 1, 6, 4, 0, 2, 0},
    {"PublishNotChanged", 4, 1, 6, 4, 0, 2, 0},
    {"QuickStartPrint", 4, 1, 6, 6, 0, 2, 0},
    {"RAWprefs", 4, 1, 6, 4, 0, 2, 0},
    {"RecycleBin", 4, 1, 6, 6, 0, 2, 1},
    {"RedEye", 4, 1, 6, 6, 0, 2, 1},
    {"ReloadOrigPic", 4, 1, 6, 4, 0, 2, 0},
    {"ResizeModal", 4, 1, 6, 6, 0, 2, 0},
    {"RgbMixerDialog", 4, 0, 5, 6, 0, 2, 1},
    {"RotCropFilterDialog", 15, 4, 5, 23, 0, 2, 1},
    {"Variante1RotCropFilterDialog", 15, 4, 5, 23, 0, 2, 1},
    {"RawSettings", 4, 1, 6, 6, 0, 2, 0},
    {"rollovermodipalette", 0, 0, 0, 0, 0, 2, 0},
    {"savepixasIA", 4, 1, 6, 4, 0, 2, 0},
    {"savepixjpg", 4, 1, 6, 4, 0, 2, 0},
    {"SavePixAsPE", 4, 1, 6, 4, 0, 2, 0},
    {"SavePixToPgm", 4, 1, 6, 4, 0, 2, 0},
    {"ScaleDialog", 4, 63, 34, 6, 0, 2, 0},
    {"Scale100Dialog", 4, 93, 34, 6, 0, 2, 0},
    {"SchattenDialog", 4, 1, 6, 6, 0, 2, 0},
    {"Search", 4, 1, 6, 6, 0, 2, 0},
    {"searchnreplace", 4, 1, 6, 6, 0, 2, 0},
    {"ServiceRequest", 4, 1, 5, 4, 0, 2, 0},
    {"Size", 4, 1, 6, 6, 0, 2, 0},
    {"QXnum", 4, 1, 6, 4, 0, 2, 0},
    {"SlideShowConfig", 4, 1, 6, 6, 0, 2, 0},
    {"SlideShowConfigScreen", 4, 1, 6, 6, 0, 2, 0},
    {"SlideShowControls", 8, 6, 8, 8, 0, 2, 0},
    {"SlideShowPreview", 13, 166, 17, 20, 0, 2, 0},
    {"SlideShowScreen", 0, 0, 0, 0, 0, 0, 0},
    {"SmokedGlassDialog", 4, 33, 25, 6, 0, 2, 1},
    {"SoftFrameDialog", 4, 35, 18, 6, 0, 2, 1},
    {"SourceCopyPrefs", 4, 2, 6, 4, 0, 2, 0},
    {"Spellcheck", 4, 1, 6, 6, 0, 2, 0},
    {"Spellopt", 4, 1, 6, 4, 0, 2, 0},
    {"Spelledd", 4, 1, 6, 4, 0, 2, 0},
    {"SpeichernDialog", 4, 1, 6, 4, 0, 2, 0},
    {"StartBrowser", 4, 1, 6, 48, 0, 2, 0},
    {"Variante1StartBrowser", 4, 1, 6, 6, 0, 2, 0},
    {"suchen", 4, 26, 29, 4, 0, 2, 0},
    {"suchenEnhanced", 4, 1, 6, 4, 0, 2, 0},
    {"StartPage", 0, 0, 0, 0, 0, 2, 0},
    {"StartPageNoPrj", 0, 0, 0, 0, 0, 2, 0},
    {"tablepropertiesIB", 4, 3, 6, 4, 0, 2, 0},
    {"TextDialog", 4, 37, 36, 6, 0, 2, 0},
    {"TonwertDialog", 4, 12, 73, 6, 0, 2, 1},
    {"TransDialog", 4, 51, 35, 6, 0, 2, 1},
    {"Variante1TransDialog", 4, 164, 35, 6, 0, 2, 1},
    {"TableProperties", 4, 1, 6, 3, 0, 2, 0},
    {"Tags", 0, 0, 0, 0, 0, 2, 0},
    {"TextEditWindow", 6, 3, 9, 9, 0, 2, 0},
    {"TextLinkColor", 12, 9, 12, 16, 0, 2, 0},
    {"TxtFrWdh", 4, 1, 6, 6, 0, 2, 0},
    {"TextEd", 0, 0, 0, 0, 0, 2, 0},
    {"TextE", 0, 0, 0, 0, 0, 2, 0},
    {"toolbar.arbeitsschritt", 0, 0, 0, 0, 0, 2, 0},
    {"toolbar", 0, 0, 0, 0, 0, 2, 1},
    {"Toolbarallgem", 0, 0, 0, 0, 0, 2, 1},
    {"verifylinks", 22, 12, 18, 10, 0, 2, 0},
    {"Welcome", 13, 6, 15, 12, 0, 2, 0},
    {"WelcomeProject", 13, 7, 15, 12, 0, 2, 0},
    {"WelcomePhoto", 13, 8, 15, 15, 0, 2, 0},
    {"WorkWithImagesReminder", 14, 7, 17, 10, 0, 2, 0},
    {"WorkWithImagesReminderMin", 14, 6, 17, 11, 0, 2, 0},
    {"PortfolioSettings", 4, 1, 6, 4, 0, 2, 0},
    {"PortfolioTextEdit", 4, 1, 6, 4, 0, 2, 0},
};

std::once_flag g_filled;
// Find returns pointers into this vector. They stay valid because the one assignment in Fill is
// the only change made to it; adding rows later could move the storage and leave callers with
// dangling pointers.
std::vector<WinWinPageTable::Row> g_rows;

} // namespace

void WinWinPageTable::Fill()
{
    // Threads that arrive together wait here until the first one has finished, so none goes on to
    // scan a half-copied vector. If the copy throws, the once-flag stays unset and the next call
    // tries again.
    std::call_once(g_filled, [] {
        g_rows.assign(std::begin(kRows), std::end(kRows));
        // Set after the copy, so a failed assignment does not leave the flag claiming that rows
        // exist.
        s_bWinWinPagesActive = true;
    });
}

bool WinWinPageTable::IsFilled()
{
    // Only reports and does not fill: the answer is false until some call has reached Fill, even
    // though the constant rows are there from the start.
    return s_bWinWinPagesActive;
}

// The result belongs to the table and must not be freed. The scan is linear over the whole list,
// and the first matching row wins, so a second row with the same name would never be reached.
const WinWinPageTable::Row* WinWinPageTable::Find(const char* pageName)
{
    // These names leave before Fill, so asking for them, or passing null, does not make the table
    // active.
    if (!pageName || PageNames::Named(pageName, PageNames::kStartUpScreen) ||
        PageNames::Named(pageName, PageNames::kAutoUnion))
        return nullptr;
    Fill();
    // Page names end in "Page", which the rows leave out.
    const size_t length = std::strlen(pageName);
    // The length is unsigned: without this test a name of three characters would give 3 - 4, which
    // wraps to a huge stem. A name of exactly four characters passes with a stem of 0 and matches
    // nothing, since no row has an empty name.
    if (length < 4)
        return nullptr;
    // The last four characters are cut off whatever they are; they are not compared with "Page".
    // "AboutPage" has 9 characters, which leaves a stem of 5 and finds "About".
    const size_t stem = length - 4;
    // Equal length is required first, because strncasecmp looks at the stem's characters only and
    // would accept a longer row that merely begins with them. For "FilterPage" the stem is 6:
    // "filterhistory" comes earlier in the list and shares those six letters, but its length of 13
    // rules it out, and the scan goes on to "Filter".
    for (const Row& row : g_rows)
        if (std::strlen(row.name) == stem && strncasecmp(row.name, pageName, stem) == 0)
            return &row;
    return nullptr;
}

// Each pointer may be null on its own, so a caller asks for just the values it needs. For
// "FilterPage" the values are 4, 8, 8, 6, child 0, kind 2 and secondFlag 1.
bool WinWinPageTable::Lookup(const char* pageName, int* left, int* top, int* right, int* bottom, BYTE* child,
                             int* kind, BYTE* secondFlag)
{
    const Row* row = Find(pageName);
    // Nothing has been written at this point, so on false the caller's variables keep what they
    // held before. Defaults can therefore be set ahead of the call.
    if (!row)
        return false;
    if (left)
        *left = row->left;
    if (top)
        *top = row->top;
    if (right)
        *right = row->right;
    if (bottom)
        *bottom = row->bottom;
    if (child)
        *child = row->child;
    if (kind)
        *kind = row->kind;
    if (secondFlag)
        *secondFlag = row->secondFlag;
    // Find has run Fill before it hands out a row, so the flag is already true here and a found
    // row gives true.
    return s_bWinWinPagesActive;
}
