// Compiled as a model is, with Qt Core alone: including a widget must not build.
#include <QWidget>
