// A small program of ours that stands for the game's gamehost.exe in the setup's fixture folders:
// the setup only looks for the file, and must leave its bytes as they were.
int main() { return 0; }
