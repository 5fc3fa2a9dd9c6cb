// Compiled as a model is, with Qt Core alone: naming a widget must not build, even without an
// include (as it would if a precompiled header carried Qt Widgets into the model).
QWidget *probe();
