#pragma once
// The paste-verdict contract every real desktop runs against its practice program: one row
// per verdict a real field produces, inserted with the button trigger. The practice programs
// (GTK on Linux, Win32 on Windows) name their fields alike; `after` states the field's text
// with its line breaks as LF, whatever the field keeps them as.

namespace quorvel::testing {

struct PasteVerdictRow {
  const char* field;
  const char* field_name;
  const char* before;
  const char* text;
  const char* result;
  const char* after;
};

inline constexpr PasteVerdictRow kPasteVerdictRows[] = {
    {"entry", "Subjective", "", "Temp 38.9", "inserted", "Temp 38.9"},
    {"entry", "Subjective", "Seen today. ", "Bright, alert", "inserted", "Seen today. Bright, alert"},
    // Multi-line fields get CR LF line breaks; a field that keeps them as LF still reads back
    // as the text we sent.
    {"notes", "Clinical notes", "S: ", "Line one\nLine two", "inserted", "S: Line one\nLine two"},
    {"notes", "Clinical notes", "", "A\rB\r\nC", "inserted", "A\nB\nC"},
    // A single-line field's line breaks become spaces before the paste.
    {"entry", "Subjective", "", "Line one\nLine two\n\nLine three\n", "inserted", "Line one Line two Line three"},
    {"limited", "Weight", "", "12.5 kg, weighed twice", "partial", "12.5 kg, w"},
    {"ignoring", "Reference", "R-7", "pasted", "rejected", "R-7"},
    {"rewriting", "Code", "", "abc-12", "foreign", "ABC-12"},
    {"readonly", "Record number", "R-1042", "overwrite", "no-field", "R-1042"},
    {"password", "Password", "", "secret", "no-field", ""},
};

}  // namespace quorvel::testing
