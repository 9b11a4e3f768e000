#pragma once
// For tests: while alive, takes the place of the process's message box,
// records every box (text, caption, style) and answers with the scripted
// buttons in turn, then with each box's default button as the standard box
// does. The box before it comes back when it goes.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/MessageBox.h"

namespace Orv::Platform {

class MessageBoxRecorder {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned style = 0;
    };

    MessageBoxRecorder()
        : previous_(SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned style) {
              boxes.push_back({text, caption, style});
              if (answers.empty()) return DefaultMessageBoxButton(style);
              const int answer = answers.front();
              answers.pop_front();
              return answer;
          })) {}
    ~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> boxes;
    std::deque<int> answers;

private:
    MessageBoxHandler previous_;
};

}  // namespace Orv::Platform
