#pragma once
// Standard input and output as bytes. In the C runtime's default text mode a CR is added
// before every LF written, and a Ctrl+Z byte read ends the input: a line protocol over
// pipes needs neither.

namespace quorvel::platform::windows {

void use_binary_standard_streams();

}  // namespace quorvel::platform::windows
