// Compiled as a model is, with Qt Core alone: making a widget must not build, even without an
// include (as it would if a precompiled header carried Qt Widgets into the model). Qt Core's own
// headers may name the class; they never define it.
QWidget w;
