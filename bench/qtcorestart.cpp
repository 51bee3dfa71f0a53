// The floor of any program on Qt: QtCore loaded and its application object
// made, nothing else. bench/bench_startup.sh times it beside tolvane --query.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return 0;
}
