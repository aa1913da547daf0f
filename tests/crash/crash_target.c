/* The program the launches of the crash-state test start: it ends at once. */
int main(void)
{
    return 0;
}
