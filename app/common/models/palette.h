#pragma once

// The colours as values, for what sits below the theme (records that carry
// a colour: a subscription's state, a follow-up's state, a chart's series).
// Screens take them by name from the theme (common/theme/zerya_theme.h),
// which reads them here: one value per state, in one place.

#include <QRgb>

#include <array>

namespace zerya::palette {

// The product's red: the default brand colour, what is expired or failed in red.
inline constexpr QRgb kBrandRed = 0xFFE4322B;

// States, in the greens: done and approved (the strongest), settled, paid,
// at day and present, a target reached, and the soft fill of a green badge.
inline constexpr QRgb kDoneGreen = 0xFF2E7D32;
inline constexpr QRgb kSettledGreen = 0xFF388E3C;
inline constexpr QRgb kReachedGreen = 0xFF43A047;
inline constexpr QRgb kGreenFill = 0xFF4CAF50;
// In the oranges: over or late (the deepest, for texts), pending and soon,
// waiting (a tile, a border), and the soft fill of an orange badge.
inline constexpr QRgb kOverOrange = 0xFFE65100;
inline constexpr QRgb kWarningOrange = 0xFFEF6C00;
inline constexpr QRgb kPendingOrange = 0xFFF57C00;
inline constexpr QRgb kOrangeFill = 0xFFFF9800;
// In the reds: failed, an error.
inline constexpr QRgb kFailedRed = 0xFFD32F2F;
// Neutral and open states, in the blue-greys (light to strong) and greys.
inline constexpr QRgb kNeutralBlueGrey = 0xFF607D8B;
inline constexpr QRgb kOpenBlueGrey = 0xFF546E7A;
inline constexpr QRgb kStrongBlueGrey = 0xFF455A64;
inline constexpr QRgb kNeutralGrey = 0xFF9E9E9E;
inline constexpr QRgb kMutedGrey = 0xFF757575;
inline constexpr QRgb kStrongGrey = 0xFF616161;

// A product's follow-up: in use, not started, in difficulty, unreachable
// (abandoned takes the theme's hint colour).
inline constexpr QRgb kFollowUpInUse = kReachedGreen;
inline constexpr QRgb kFollowUpNotStarted = 0xFFFF8F00;
inline constexpr QRgb kFollowUpDifficulty = 0xFFF4511E;
inline constexpr QRgb kFollowUpUnreachable = 0xFFE53935;

// The sales charts' series, in order.
inline constexpr std::array<QRgb, 12> kSalesSeries = {0xFFE4322B, 0xFF1D7A46, 0xFF0057B8, 0xFFF4A261,
                                                      0xFF9D4EDD, 0xFF0096C7, 0xFF8E140F, 0xFF40916C,
                                                      0xFFE76F51, 0xFF48CAE4, 0xFF6D597A, 0xFFB5838D};
// The ads' charts' series, in order.
inline constexpr std::array<QRgb, 8> kAdSeries = {0xFF00897B, 0xFF3949AB, 0xFFF9A825, 0xFF6D4C41,
                                                  0xFF8E24AA, 0xFF00838F, 0xFF558B2F, 0xFFD81B60};
// The training analyses' series, in order.
inline constexpr std::array<QRgb, 8> kAnalysisSeries = {0xFF2E7D32, 0xFFE4322B, 0xFF1565C0, 0xFFEF6C00,
                                                        0xFF6A1B9A, 0xFF00838F, 0xFF9E9D24, 0xFF4E342E};

// Paper documents (invoices, reports, letters, pay slips): black and white
// ink aside, the colours they print with. Below the theme, so that the
// document builders reach them too.
namespace paper {
inline constexpr QRgb kInk = 0xFF1F2933; // the dark ink of letters, reports and pay slips
inline constexpr QRgb kInkWarm = 0xFF1C1616; // the warm dark ink of the activity and cash reports
inline constexpr QRgb kInkNeutral = 0xFF222222; // the neutral dark ink of invoices
inline constexpr QRgb kGreyText = 0xFF6B7280; // secondary text
inline constexpr QRgb kGreyTextWarm = 0xFF7B6C6B; // secondary text of the activity report
inline constexpr QRgb kGreyTextCash = 0xFF6B6666; // secondary text of the cash report
inline constexpr QRgb kGreyTextNeutral = 0xFF6B6B6B; // secondary text of invoices
inline constexpr QRgb kGreyTextPlain = 0xFF666666; // secondary text of trade documents, page numbers
inline constexpr QRgb kGreyRule = 0xFF999999; // a plain rule
inline constexpr QRgb kRule = 0xFFE5E7EB; // rules and light borders
inline constexpr QRgb kRuleWarm = 0xFFE7DEDD; // rules of the activity report
inline constexpr QRgb kRuleCool = 0xFFD5D9DE; // rules of the attendance slip
inline constexpr QRgb kRulePay = 0xFFD4D7DC; // rules of the pay statement
inline constexpr QRgb kRuleJob = 0xFFD8DEE4; // rules of the job description
inline constexpr QRgb kRuleInvoice = 0xFFD6D6D6; // rules of invoices
inline constexpr QRgb kRuleContract = 0xFFE0E0E0; // rules of contracts
inline constexpr QRgb kGrid = 0xFFBBBBBB; // a table's grid
inline constexpr QRgb kGridLight = 0xFFDDDDDD; // a light table's grid
inline constexpr QRgb kGridWarm = 0xFFDDD3D3; // the cash report's grid
inline constexpr QRgb kGridTrade = 0xFFCCCCCC; // trade documents' light lines
inline constexpr QRgb kHeading = 0xFFEEEEEE; // a table's heading background
inline constexpr QRgb kShade = 0xFFF3F4F6; // a header band, a shadow
inline constexpr QRgb kPanel = 0xFFF1F3F5; // a panel of the attendance slip
inline constexpr QRgb kPanelPay = 0xFFEEEFF1; // a panel of the pay statement
inline constexpr QRgb kBand = 0xFFF6F1F0; // a band of the activity report
inline constexpr QRgb kBox = 0xFFF5F5F5; // a box of the activity report
inline constexpr QRgb kPink = 0xFFFAF6F6; // a band of the cash report
inline constexpr QRgb kDarkRed = 0xFFA8241E; // titles of the cash report
inline constexpr QRgb kRedTint = 0xFFFCEEED; // a brand-red tint of invoices
inline constexpr QRgb kPaleRed = 0xFFFDECEA; // a pale red: what is due
inline constexpr QRgb kPaleGreen = 0xFFE8F5E9; // a pale green: what is paid
inline constexpr QRgb kAmber = 0xFF9A6212; // the amber of invoices
inline constexpr QRgb kAmberTint = 0xFFFBF3E4; // the amber tint of invoices
inline constexpr QRgb kWarningTint = 0xFFFFF4E0; // a warning band
inline constexpr QRgb kPartialTint = 0xFFFFF3CD; // what is partly received
inline constexpr QRgb kReceivedGrey = 0xFF9CA3AF; // what is received
inline constexpr QRgb kProfitGreen = 0xFF1B7A3D; // a profit
} // namespace paper

} // namespace zerya::palette
