#pragma once

// What a user reads about a job that failed: the plain cause of the engine's message, and a line
// that names the file the failure is about once. Both front ends use these texts.

#include <string>

namespace lumavid {

// The plain cause of an engine failure message: the system's reason when the message carries one
// ("No space left on device", "Permission denied", "File too large", "File name too long" ...),
// else what the library's own wording means for the user (an output without streams, a picture
// size or sample rate the encoder refuses, a header the output format refuses). Any other message
// is returned as it is, without carriage returns. audioOnly tells that the job's profile writes
// no video, so an output left without streams means the input has no audio.
std::string PlainReason(const std::string& message, bool audioOnly = false);

// message without the mentions of subject that would name it twice in a line that begins with it:
// "subject: " and "/folder/subject: " are removed, and carriage returns dropped.
std::string WithoutSubject(const std::string& subject, const std::string& message);

// Whether text names path as a whole word (not as the start of a longer name).
bool NamesPath(const std::string& text, const std::string& path);

// "subject: message" after WithoutSubject, or the message alone when it still names the subject
// (some messages end with the file they are about: "... from /x/cut.wav").
std::string FailureLine(const std::string& subject, const std::string& message);

} // namespace lumavid
