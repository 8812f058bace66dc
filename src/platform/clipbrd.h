// The system clipboard, for text.
#pragma once

#include <string>

namespace platform {

class TClipboard {
public:
    // Gives up whatever the program itself has put on the clipboard.
    void Clear();

    // Empties the clipboard and puts text on it as Unicode text, in no other format.
    void SetAsText(const std::string& text);
    std::string AsText() const;
};

TClipboard& Clipboard();

}  // namespace platform
