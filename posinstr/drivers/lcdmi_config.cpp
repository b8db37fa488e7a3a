// Reading the LCDMI configuration file: a Version line first, then Channel,
// DiagOpts and AvgChannels lines in any order; the first failing line ends
// the read with a report naming the file, the fault and the line.
#include "posinstr/drivers/lcdmi_config.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calibration/text_format.h"
#include "calibration/text_lines.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/scan.h"

namespace {

constexpr const char* kDelimiters = " \t\r\n";
// Characters of a line kept: one more than the longest allowed, so a line
// too long is told by its length, never held whole.
constexpr size_t kLineKeep = LCDMI_LINE_MAX + 1;
constexpr int32_t kOptionMax = 256;

using Tokens = std::vector<std::string>;

Tokens split(const std::string& line) {
    Tokens tokens;
    size_t at = line.find_first_not_of(kDelimiters);
    while (at != std::string::npos) {
        const size_t end = line.find_first_of(kDelimiters, at);
        tokens.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(kDelimiters, end);
    }
    return tokens;
}

// Each value is scanned on its own, so a missing one gets the scanner's
// own "missing" text from an empty line.
const char* token_at(const Tokens& tokens, size_t i) { return i < tokens.size() ? tokens[i].c_str() : ""; }

struct LineReader {
    LcdmiConfig& config;
    std::string why;  // the detail of a failing line
    bool versionSeen = false;

    bool scan_int(const Tokens& t, size_t i, const char* label, int32_t min, int32_t max, int32_t* value) {
        char message[U_SCAN_MESSAGE_SIZE] = {};
        if (u_scan_int(token_at(t, i), kDelimiters, label, min, max, nullptr, message, value)) return true;
        why = message;
        return false;
    }

    bool version(const Tokens& t) {
        int32_t number = 0;
        if (!scan_int(t, 1, "version number", 0, 99, &number)) return false;
        if (number != 2 && number != 3) {
            why = text_format("This program requires a version %d or %d configuration file.\r\n", 2, 3);
            return false;
        }
        versionSeen = true;
        return true;
    }

    bool channel(const Tokens& t) {
        int32_t id = 0, disabled = 0, output = 0, polarity = 0, resolution = 0, filter = 0, rate = 0;
        double scale = 0.0;
        // Room for the real scanner's text and the text scanner's with its label.
        char message[U_SCAN_MESSAGE_SIZE + U_SCAN_TEXT_MESSAGE_BASE + 8] = {};
        char label[LCDMI_LABEL_MAX + 1] = {};
        if (!scan_int(t, 1, "channel ID", 1, LCDMI_CHANNELS, &id) || !scan_int(t, 2, "disabled", 0, 1, &disabled) ||
            !scan_int(t, 3, "output type", 0, 1, &output) || !scan_int(t, 4, "polarity", 0, 1, &polarity) ||
            !scan_int(t, 5, "resolution", 0, 3, &resolution) ||
            !scan_int(t, 6, "filter cutoff frequency", 0, 7, &filter) ||
            !scan_int(t, 7, "nominal data rate", 0, 3, &rate))
            return false;
        if (!u_scan_real(token_at(t, 8), kDelimiters, "scale factor", -99.0, 99.0, nullptr, message, &scale) ||
            !u_scan_text(token_at(t, 9), kDelimiters, "label", LCDMI_LABEL_MAX, message, label)) {
            why = message;
            return false;
        }
        LcdmiChannel& c = config.channel[id - 1];
        const int32_t averaged = c.averaged;  // an earlier AvgChannels line stays
        c = LcdmiChannel{id, disabled, averaged, output, polarity, resolution, filter, rate, scale, {}};
        std::memcpy(c.label, label, sizeof c.label);
        if (disabled == 0 && config.primChanId == 0) config.primChanId = id;
        return true;
    }

    // Options beyond 32 are accepted but set nothing: there is no such bit.
    bool diag_opts(const Tokens& t) {
        for (size_t i = 1; i < t.size(); ++i) {
            int32_t option = 0;
            if (!scan_int(t, i, "diagnostic option", 0, kOptionMax, &option)) return false;
            if (option >= 1 && option <= 32) config.diagOpts |= 1u << (option - 1);
        }
        return true;
    }

    bool avg_channels(const Tokens& t) {
        config.avgChannels = 1;
        for (size_t i = 1; i < t.size(); ++i) {
            int32_t number = 0;
            if (!scan_int(t, i, "average input option", 0, kOptionMax, &number)) return false;
            if (number < 1 || number > LCDMI_CHANNELS) {
                why = text_format("Invalid channel number %d.\r\n", number);
                return false;
            }
            config.channel[number - 1].averaged = 1;
        }
        return true;
    }

    // False with `why` set for a failing line; comments pass.
    bool line(const std::string& text) {
        const Tokens t = split(text);
        if (t.empty() || t[0][0] == '#') return true;
        const char* keyword = t[0].c_str();
        if (!versionSeen) {
            if (strxcmp(keyword, "Version") == 0) return version(t);
            why = "The first non-comment line must be a Version statement.\r\n";
            return false;
        }
        if (strxcmp(keyword, "Version") == 0) return version(t);
        if (strxcmp(keyword, "Channel") == 0) return channel(t);
        if (strxcmp(keyword, "DiagOpts") == 0) return diag_opts(t);
        if (strxcmp(keyword, "AvgChannels") == 0) return avg_channels(t);
        why = text_format("Unrecognized token \"%.40s\"\r\n", keyword);
        return false;
    }
};

}  // namespace

void lcdmi_clear_config(LcdmiConfig* config) {
    if (config == nullptr) return;
    std::memset(config, 0, sizeof *config);
    for (int32_t& p : config->positions) p = LCDMI_NO_POSITION;
}

int32_t lcdmi_read_config(const char* path, LcdmiConfig* config, char* message, size_t message_size) {
    text_copy_bounded({}, message, message_size);
    if (path == nullptr || path[0] == '\0' || config == nullptr) return ERR_INVALID_PARAM;
    lcdmi_clear_config(config);
    plat::FileOwner file(plat::open_regular_file(path, "r"));
    if (!file) {
        text_copy_bounded(text_format("Cannot open LCDMI configuration file \"%s\"\r\n", path), message,
                          message_size);
        return ERR_CANT_OPEN_FILE;
    }
    try {
        TextLineReader in(file.get(), kLineKeep);
        LineReader reader{*config, {}};
        std::string text;
        size_t length = 0;
        int32_t number = 0;
        while (in.next(text, length)) {
            ++number;
            std::string where;
            // The line end counts toward the limit.
            if (length + 1 > static_cast<size_t>(LCDMI_LINE_MAX)) {
                reader.why = text_format("Line longer than %d characters\r\n", LCDMI_LINE_MAX);
                where = text_format("Error in line %d\r\n", number);
            } else if (!reader.line(text)) {
                where = text_format("Error in line %d:\r\n  %s\r\n", number, text.c_str());
            } else {
                continue;
            }
            text_copy_bounded(text_format("Error reading LCDMI configuration file \"%s\"\r\n", path) + reader.why +
                                  where,
                              message, message_size);
            return ERR_LCDMI_CONFIG;
        }
    } catch (const std::bad_alloc&) {
        text_copy_bounded("Out of memory.\r\n", message, message_size);
        return ERR_NO_MEM;
    }
    return NO_ERROR;
}
