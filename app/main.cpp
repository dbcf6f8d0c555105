#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle("Halvex8K Tool");
    w.resize(852, 440);
    w.show();
    return app.exec();
}
