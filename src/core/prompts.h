// Talking to the analyst. Core operations never open a dialog; they receive a
// Prompts. The program answers with message boxes and file dialogs; tests and
// the batch tool answer from a script and record what was said.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ks {

class Prompts {
  public:
    virtual ~Prompts() = default;
    // All texts are CP1251.
    virtual void Info(const std::string& text) = 0;
    virtual void Warning(const std::string& text) = 0;
    // OK/Cancel; only Cancel declines.
    virtual bool Confirm(const std::string& text) = 0;
    // A file choice asked mid-way: title, mask ("*.hrm"), start folder.
    // nullopt when the analyst cancels.
    virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& mask,
                                                  const std::string& folder) {
        (void)title, (void)mask, (void)folder;
        return std::nullopt;
    }
};

// Says nothing and confirms everything: for measurements and fuzzing, where a
// record of what was said would only grow.
class SilentPrompts : public Prompts {
  public:
    void Info(const std::string&) override {}
    void Warning(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
};

// Scripted answers, and a record of everything said. Confirmations take the
// queued answers in turn, then the default answer.
class ScriptedPrompts : public Prompts {
  public:
    struct Said {
        char kind;  // 'I' info, 'W' warning, 'C' confirm
        std::string text;
    };

    void Info(const std::string& text) override { said.push_back({'I', text}); }
    void Warning(const std::string& text) override { said.push_back({'W', text}); }
    bool Confirm(const std::string& text) override {
        said.push_back({'C', text});
        if (answers.empty()) return defaultAnswer;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& mask,
                                          const std::string& folder) override {
        said.push_back({'F', title + "|" + mask + "|" + folder});
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }

    std::vector<Said> said;
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> files;
    bool defaultAnswer = true;
};

}  // namespace ks
