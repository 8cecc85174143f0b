/* The baseline of the load benchmark: a shared library with one export and nothing to do at
   load, so that dlopen's own cost is measured in the same run. */
void DBSync(void* a, void* b, void* c)
{
    (void)a;
    (void)b;
    (void)c;
}
