// Option values shared by the brenvo tool's commands: numbers in ranges,
// seeds, and the frame-loss model's --loss, --burst and --seed, so that every
// command that loses frames or packets takes them alike.
#ifndef BRENVO_TOOL_OPTION_VALUES_H
#define BRENVO_TOOL_OPTION_VALUES_H

#include <cstdint>
#include <string>

#include "loss_model.h"

namespace brenvo_tool {

// Whether getopt_long's answer opt is a complaint (a missing value ':' or
// an unknown option '?', with the leading colon in the short options): then
// message says which option, args being the argv given to getopt_long.
bool option_refused(int opt, char* const* args, std::string& message);

// A finite decimal number from low to high, the whole text.
bool parse_number(const char* text, double low, double high, double& value);

// A whole number from 0 to 2^64 - 1, the whole text.
bool parse_seed(const char* text, std::uint64_t& value);

// --payload-type: an RTP payload type, 0 to 127; false with message set
// otherwise.
bool parse_payload_type(const char* text, int& payload_type, std::string& message);

// Takes the value of the loss option `option` ('l' --loss, 'b' --burst,
// 's' --seed) into loss; false with message set when the value is out of
// range.
bool parse_loss_option(int option, const char* value, brenvo::audio::LossSettings& loss, std::string& message);

// Why the loss options given together are refused ("--burst needs
// --loss", or a burst too short for the loss); empty when they are fine.
std::string loss_options_problem(const brenvo::audio::LossSettings& loss);

// "frame loss 5 % in bursts of 2 frames on average, seed 7" for what is
// lost ("frame", "packet").
std::string loss_description(const brenvo::audio::LossSettings& loss, const std::string& what);

// A seed for a run that was given none: drawn from the system's random
// source, to be reported so that the run can be repeated.
std::uint64_t random_seed();

}  // namespace brenvo_tool

#endif
