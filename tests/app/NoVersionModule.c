/* A module that carries no version information. */
__declspec(dllexport) int NoVersionModuleMarker(void)
{
    return 0;
}
