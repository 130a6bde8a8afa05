// Restavo: maintenance of Mirvo's database files.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Restavo"));
    label.show();
    return app.exec();
}
