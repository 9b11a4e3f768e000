#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/ReplaceableHandler.h"

namespace Orv::Platform {

int DefaultMessageBoxButton(unsigned style) {
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},                    // MB_OK
        {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
        {IDABORT, IDRETRY, 5},           // MB_ABORTRETRYIGNORE (IDIGNORE 5)
        {IDYES, 7, IDCANCEL},            // MB_YESNOCANCEL (IDNO 7)
        {IDYES, 7, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
        {IDCANCEL, 10, 11},              // MB_CANCELTRYCONTINUE (IDTRYAGAIN 10, IDCONTINUE 11)
    };
    const unsigned type = style & MB_TYPEMASK;
    if (type >= std::size(kButtons)) return IDOK;
    const int* buttons = kButtons[type];
    const unsigned wanted = (style >> 8) & 0xF;  // MB_DEFBUTTON1..4 as 0..3
    return wanted < 3 && buttons[wanted] != 0 ? buttons[wanted] : buttons[0];
}

namespace {

int StandardErrorBox(const std::string& text, const std::string& caption, unsigned style) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxButton(style);
}

using Box = ReplaceableHandler<int(const std::string&, const std::string&, unsigned)>;

Box& Handler() {
    static Box handler(StandardErrorBox);
    return handler;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return Handler()(text, caption, style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return Handler().Replace(std::move(handler)); }

}  // namespace Orv::Platform
