// The log view in a real window under Wine, beside the multi-line edit it
// replaces. One line per case:
//   <case> ns/line=<n> lines=<n>
// logview-adopt: a made list handed over (SetText), then one paint;
// logview-add: a run's lines added one by one, then one paint;
// logview-textlength / logview-copy: WM_GETTEXTLENGTH and select all + copy;
// edit-settext: the same list's UTF-16 set into an edit (10,000 lines only:
// it takes tens of microseconds a line).

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "BenchSupport.h"
#include "platform/text/Cp932.h"
#include "platform/ui/win32/Win32LogView.h"

namespace {

std::vector<AnsiString> RunLogLines(std::size_t count) {
    const AnsiString& japanese = Sjis("表示\\");
    std::vector<AnsiString> lines;
    lines.reserve(count);
    char line[128];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "OK : R__A__  D:\\data\\folder%05zu\\%sfile%07zu.txt", i / 100,
                      i % 10 ? "" : japanese.c_str(), i);
        lines.emplace_back(line);
    }
    return lines;
}

AnsiString ListText(const std::vector<AnsiString>& lines) {
    AnsiString text;
    for (const AnsiString& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void PaintOnce(HWND hwnd) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void Print(const char* name, std::size_t lines, double seconds) {
    std::printf("%s ns/line=%.0f lines=%zu\n", name, seconds * 1e9 / static_cast<double>(lines), lines);
}

}  // namespace

int main() {
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                  nullptr);
    HWND view = LogView::Create(parent, 1, GetModuleHandleW(nullptr));
    if (!view) {
        std::fprintf(stderr, "bench: no log view window\n");
        return 1;
    }
    MoveWindow(view, 0, 0, 780, 560, TRUE);
    LogView& log = *LogView::Of(view);

    for (std::size_t count : {std::size_t{100000}, std::size_t{1000000}}) {
        const std::vector<AnsiString> lines = RunLogLines(count);
        const AnsiString list = ListText(lines);
        const std::string suffix = count == 100000 ? "-100k" : "-1m";

        double adopt = 1e30;
        for (int i = 0; i < 3; ++i) {
            AnsiString text = list;  // the made list, before it is handed over
            const auto start = bench::Clock::now();
            log.SetText(std::move(text));
            PaintOnce(view);
            adopt = std::min(adopt, bench::SecondsSince(start));
        }
        Print(("logview-adopt" + suffix).c_str(), count, adopt);

        double textLength = 1e30;
        for (int i = 0; i < 3; ++i) {
            log.SetText(AnsiString(list));
            const auto start = bench::Clock::now();
            SendMessageW(view, WM_GETTEXTLENGTH, 0, 0);
            textLength = std::min(textLength, bench::SecondsSince(start));
        }
        Print(("logview-textlength" + suffix).c_str(), count, textLength);

        const double add = bench::BestSeconds(3, [&] {
            log.Clear();
            for (const AnsiString& line : lines) log.AddLine(line);
            PaintOnce(view);
        });
        Print(("logview-add" + suffix).c_str(), count, add);

        const double copy = bench::BestSeconds(3, [&] {
            log.SelectAll();
            log.CopySelection();
        });
        Print(("logview-copy" + suffix).c_str(), count, copy);
    }

    // The edit control it replaces, on the first 10,000 lines.
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                    ES_READONLY | ES_AUTOVSCROLL,
                                0, 0, 780, 560, parent, nullptr, nullptr, nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    const std::vector<AnsiString> lines = RunLogLines(10000);
    const std::u16string wide = Cp932ToUtf16(ListText(lines));
    const double editSeconds = bench::BestSeconds(1, [&] {
        SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(wide.c_str()));
        PaintOnce(edit);
    });
    Print("edit-settext-10k", lines.size(), editSeconds);
    DestroyWindow(parent);
    return 0;
}
