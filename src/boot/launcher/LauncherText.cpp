/*
 * Turns byte counts, fractions and versions into the launcher's display text; SizeReadout builds
 * on Megabytes and Fixed1, while placeholder filling is left to the log renderer.
 */
#include "boot/launcher/LauncherText.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Log.h"

namespace Game::LauncherText {

float Megabytes(double bytes) {
    return static_cast<float>(bytes * (1.0 / 1048576.0));
}

std::string Fixed2(double value) {
    return fmt::format("{:.2f}", value);
}

std::string Fixed1(double value) {
    return fmt::format("{:.1f}", value);
}

double TruncatedPercent(double fraction) {
    // NaN or infinity, as from dividing by a zero total, reads as 0.
    if (!std::isfinite(fraction)) return 0.0;
    // 0.375399 gives 3753 and then 37.53; flooring keeps 0.99999 at 99.99, so 100 appears only
    // once the fraction reaches 1.
    return std::floor(fraction * 10000.0) / 100.0;
}

std::string SizeReadout(double doneBytes, double totalBytes, std::string_view percent) {
    return Fixed1(Megabytes(doneBytes)) + "/" + Fixed1(Megabytes(totalBytes)) + "MB[" + std::string(percent) +
           "%]";
}

std::string TargetVersion(int newVerInt, std::string_view resVer) {
    return std::to_string(newVerInt) + "." + std::string(resVer);
}

std::string Format(std::string_view text, std::string_view arg0) {
    return engine::Log::Render(text, arg0);
}

std::string Format(std::string_view text, std::string_view arg0, std::string_view arg1) {
    return engine::Log::Render(text, arg0, arg1);
}

}  // namespace Game::LauncherText
