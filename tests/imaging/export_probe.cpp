// An executable that links the imaging library plainly and calls none of it: what it exports
// shows what any executable linking the library gets.
int main() { return 0; }
