#include "option_values.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace brenvo_tool {

bool option_refused(int opt, char* const* args, std::string& message) {
    if (opt == ':') {
        message = "option '" + std::string(args[optind - 1]) + "' needs a value";
        return true;
    }
    if (opt == '?') {
        message = "unknown option '" +
                  (optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt)) : std::string(args[optind - 1])) + "'";
        return true;
    }
    return false;
}

bool parse_number(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

bool parse_seed(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

bool parse_payload_type(const char* text, int& payload_type, std::string& message) {
    double number = 0;
    if (parse_number(text, 0, 127, number) && number == static_cast<int>(number)) {
        payload_type = static_cast<int>(number);
        return true;
    }
    message = "--payload-type needs a number from 0 to 127, not '" + std::string(text) + "'";
    return false;
}

bool parse_loss_option(int option, const char* value, brenvo::audio::LossSettings& loss, std::string& message) {
    switch (option) {
        case 'l':
            if (parse_number(value, 0, 100, loss.loss_percent)) return true;
            message = "--loss needs a percentage from 0 to 100, not '" + std::string(value) + "'";
            return false;
        case 'b':
            if (parse_number(value, 1, 1e9, loss.mean_burst)) return true;
            message = "--burst needs a mean burst length of at least 1 frame, not '" + std::string(value) + "'";
            return false;
        case 's':
            if (parse_seed(value, loss.seed)) return true;
            message = "--seed needs a whole number from 0 to 18446744073709551615, not '" + std::string(value) + "'";
            return false;
        default:
            message = "not a loss option";
            return false;
    }
}

std::string loss_options_problem(const brenvo::audio::LossSettings& loss) {
    if (loss.mean_burst != 0 && loss.loss_percent == 0) return "--burst needs --loss";
    return brenvo::audio::loss_settings_problem(loss);
}

std::string loss_description(const brenvo::audio::LossSettings& loss, const std::string& what) {
    char percent[32], burst[32];
    std::snprintf(percent, sizeof percent, "%g", loss.loss_percent);
    std::snprintf(burst, sizeof burst, "%g", loss.mean_burst);
    std::string s = what + " loss " + percent + " %";
    s += loss.mean_burst > 0 ? " in bursts of " + std::string(burst) + " " + what + "s on average" : ", independent";
    return s + ", seed " + std::to_string(loss.seed);
}

std::uint64_t random_seed() {
    std::random_device random;
    return static_cast<std::uint64_t>(random()) << 32 | random();
}

}  // namespace brenvo_tool
