// Page names the engine treats specially wherever it meets them.
#pragma once

#include <cstddef>

namespace PageNames {

// Neither fills the page-name table nor is ever found in it.
inline constexpr const char kStartUpScreen[] = "StartUpScreenPage";
inline constexpr const char kAutoUnion[] = "AutoUnion";
// Never window-like, even with a window of its own, and keeps its window at destruction.
inline constexpr const char kSlideShowDescriptor[] = "SlideShowDescriptorPage";
// Its matrices are forgotten by the outermost page when it goes.
inline constexpr const char kSlideShowScreen[] = "SlideShowScreenPage";

// The menu pages: no closing line, and their pictures are looked up on the mother's screen.
inline constexpr const char kWinToolbarSubMenu[] = "WinToolbarSubMenuPage";
inline constexpr const char kWinToolbarMenu[] = "WinToolbarMenuPage";
inline constexpr const char kWinZeroMenu[] = "WinZeroMenuPage";
inline constexpr const char kWinIconMenu[] = "WinIconMenuPage";
inline constexpr const char kWinDynaMenu[] = "WinDynaMenuPage";
inline constexpr const char kWinMenu[] = "WinMenuPage";

// Further menu pages that menus open and place by name.
inline constexpr const char kWinFilterMenu[] = "WinFilterMenuPage";
inline constexpr const char kVariante1WinDynaMenu[] = "Variante1WinDynaMenuPage";

// Right presses on it count y from its mother's screen.
inline constexpr const char kToolbar[] = "toolbarPage";

// Pages the run loop places or steers by name.
inline constexpr const char kProgressBarKlein[] = "ProgressBarKleinPage";
inline constexpr const char kInfoScroll[] = "InfoScrollPage";
inline constexpr const char kPrintPreviewScreen[] = "PrintPreviewScreenPage";
inline constexpr const char kSlideShowPreview[] = "SlideShowPreviewPage";

// Window-like pages with their own marks or placement.
inline constexpr const char kInlineEditor[] = "InlineEditorPage";
inline constexpr const char* kHyperlinkPages[] = {"hyperlinkActionsPage", "hyperlinkAutopagePage",
                                                  "hyperlinkFilePage", "hyperlinkImagePage",
                                                  "hyperlinkLabelPage", "hyperlinkMailPage",
                                                  "hyperlinkNavigationPage", "hyperlinkQXPagePage",
                                                  "hyperlinkURLPage"};

// A page name of this prefix, one separator character and a page name is described under the
// page name alone.
inline constexpr const char kVariantPrefix[] = "Variante";
inline constexpr size_t kVariantPrefixLength = 8;

inline constexpr const char* kMenuPages[] = {kWinToolbarSubMenu, kWinToolbarMenu, kWinZeroMenu,
                                             kWinIconMenu, kWinDynaMenu, kWinMenu};

// True for one of the menu pages above (exact comparison).
bool IsMenuPage(const char* name);
// True when the name is the expected one (exact comparison); false for null.
bool Named(const char* name, const char* expected);

} // namespace PageNames
