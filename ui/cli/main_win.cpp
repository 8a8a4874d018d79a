#include <windows.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/win/wide_text.h"
#include "ui/cli/purge.h"

namespace {

// UTF-8 text to a standard handle, so that Chinese arrives whatever the console's code page:
// on a console as UTF-16 through WriteConsoleW, to a file or a pipe as the UTF-8 bytes
// themselves. Without a handle (no console, nothing redirected) the text goes nowhere.
class StandardHandleBuffer final : public std::streambuf {
  public:
    explicit StandardHandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {}
    ~StandardHandleBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    // Called at the ends of whole lines, so no character is ever cut in two.
    int sync() override {
        if (pending_.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
            pending_.clear();
            return 0;
        }
        DWORD mode = 0;
        bool written = true;
        if (GetConsoleMode(handle_, &mode)) {
            const std::wstring wide = varnelo::Widen(pending_);
            DWORD done = 0;
            written = WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &done,
                                    nullptr) != 0;
        } else {
            DWORD done = 0;
            written = WriteFile(handle_, pending_.data(), static_cast<DWORD>(pending_.size()),
                                &done, nullptr) != 0;
        }
        pending_.clear();
        return written ? 0 : -1;
    }

  private:
    HANDLE handle_;
    std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(varnelo::Narrow(argv[i]));
    StandardHandleBuffer outBuffer(STD_OUTPUT_HANDLE);
    StandardHandleBuffer errBuffer(STD_ERROR_HANDLE);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    return varnelo::PurgeMain(args, out, err);
}
