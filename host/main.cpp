// orvane-host: runs the component on a WAV file, in place of the audio engine and the companion application.
#include "foundation/text.h"
#include "host/render.h"
#include "platform/console.h"
#include "platform/diagnostics.h"

#include <algorithm>
#include <csignal>

namespace OrvaneHost {
namespace {

using Platform::StandardStream;

std::atomic<bool> g_isInterrupted = false;

// The first signal lets the run clear away its file and its registry keys; a second ends it at once.
void OnSignal(int signal)
{
    g_isInterrupted = true;
    std::signal(signal, SIG_DFL);
}

/// Shows the debug output, which is where the component's log goes.
class CLogViewer {
private:
    static void Show(void* context, std::u16string_view line)
    {
        // An error comes twice: from the reporter itself, and through the log.
        std::u16string& previous = static_cast<CLogViewer*>(context)->m_previous;
        if (line == previous) {
            previous.clear();
            return;
        }
        previous = line;
        Platform::Print(StandardStream::Error, Common::WideToUtf8(line));
    }

    std::u16string m_previous;
    Platform::CDebugOutputListener m_listener{Show, this};
};

Outcome PrintResult(std::string_view text)
{
    return Platform::Print(StandardStream::Output, text) ? Outcome() : Failure("cannot write to standard output");
}

Outcome Run(std::span<const std::string> arguments)
{
    Options options;
    RETURN_IF_PROBLEM(ParseOptions(arguments, options));
    if (options.wantsHelp)
        return PrintResult(kHelpText);

    const auto log = options.wantsLog ? std::make_unique<CLogViewer>() : nullptr;
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, OnSignal);

    Report report;
    RETURN_IF_PROBLEM(Render(options, g_isInterrupted, report));
    for (const std::string& warning : report.warnings)
        Platform::Print(StandardStream::Error, "orvane-host: warning: " + warning + '\n');
    return PrintResult(options.wantsJson ? ToJson(report) : ToText(report));
}

int Complain(Problem problem)
{
    // It quotes the user, and must stay one line.
    std::ranges::replace_if(
        problem.text, [](unsigned char letter) { return letter < ' '; }, '?');
    Platform::Print(StandardStream::Error, "orvane-host: " + problem.text + '\n');
    return static_cast<int>(problem.status);
}

} // namespace
} // namespace OrvaneHost

int main(int count, char** arguments)
{
    using namespace OrvaneHost;
    try {
        const Outcome problem = Run(Platform::ProgramArguments(count, arguments));
        return problem ? Complain(*problem) : static_cast<int>(ExitStatus::Success);
    } catch (const std::bad_alloc&) {
        return Complain(Failure("out of memory"));
    }
}
