// The panel of the sample's first page: a child page drawn on Welcome, with a backdrop, a line of
// text and a button that changes the text; and the speech bubble Welcome shows beside it.
#pragma once

namespace Sample {

constexpr const char kWelcomeClass[] = "SampleWelcomePage";
constexpr const char kPanel[] = "Panel";
// Where the panel stands on Welcome (its bottom-left corner, y upward), and its size.
constexpr int kPanelX = 40, kPanelY = 150, kPanelZ = 40;
constexpr int kPanelWidth = 240, kPanelHeight = 130;
// The panel's button, centred at this point of the panel.
constexpr int kPingX = 120, kPingY = 30;
// The bubble Welcome shows, centred at this point of the page, and its two lines of white text,
// centred on the bubble's middle, their baselines this far above it (y upward).
constexpr const char kBubble[] = "Hint";
constexpr int kBubbleX = 460, kBubbleY = 220;
constexpr int kBubbleWidth = 200, kBubbleHeight = 60;
constexpr const char* kBubbleLines[] = {"Hello there!", "Try the Ping"};
constexpr short kBubbleLineY[] = {4, -20};

} // namespace Sample
