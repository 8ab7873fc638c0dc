// Stands in for the import program: appends its arguments to "import.log" beside it,
// sleeps the milliseconds in "import.sleep", then exits with the code in "import.exit"
// (0 when there is none).
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.find_last_of('/') + 1);
    std::ofstream log(folder + "import.log", std::ios::app);
    for (int i = 1; i < argc; ++i)
        log << argv[i] << (i + 1 < argc ? " " : "\n");
    int sleep = 0;
    std::ifstream sleepFile(folder + "import.sleep");
    sleepFile >> sleep;
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    int code = 0;
    std::ifstream exitFile(folder + "import.exit");
    exitFile >> code;
    return code;
}
